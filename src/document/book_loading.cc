#include "document/book_loading.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "document/book_container.h"
#include "document/book_volumes.h"
#include "document/crc32.h"
#include "document/little_endian.h"

namespace quire {
namespace {

PayloadCheck Refused(std::string problem) {
  return {.PayloadValid = false, .Problem = std::move(problem)};
}

PayloadCheck Unreadable() {
  return {.PayloadValid = false,
          .FileUnreadable = true,
          .Problem =
              std::string("the book cannot be read: ") + std::strerror(errno)};
}

PayloadCheck InstallOnePayload(const FileBytes& file) {
  auto bytes = std::make_unique<Volume>();
  uint8_t trailer[TrailerSize] = {};
  if (file.Size < VolumeSize) {
    return Refused("the file is " + std::to_string(file.Size) +
                   " bytes, too short for the book its trailer announces");
  }
  const uint64_t at = file.Size - VolumeSize;
  if (!file.ReadAt(at,
                   {reinterpret_cast<uint8_t*>(bytes.get()), PayloadSize}) ||
      !file.ReadAt(at + PayloadSize, trailer)) {
    return Unreadable();
  }
  std::vector<uint8_t> tail(
      reinterpret_cast<uint8_t*>(bytes.get()),
      reinterpret_cast<uint8_t*>(bytes.get()) + PayloadSize);
  tail.insert(tail.end(), trailer, trailer + TrailerSize);
  const PayloadLocation location = LocatePayload(tail);
  if (!location.TrailerValid) {
    return Refused(location.Problem);
  }
  PayloadCheck check =
      CheckPayload(bytes->Header, bytes->Store, bytes->Fragments);
  if (!check.PayloadValid) {
    return check;
  }
  std::memcpy(static_cast<void*>(&FirstVolume), bytes.get(), PayloadSize);
  InstallOneVolume();
  check.BookCrc = ReadLe32(trailer + TrailerSize - 4);
  return check;
}

PayloadCheck InstallContainer(FileBytes file) {
  auto directory = std::make_shared<ContainerDirectory>();
  std::string problem;
  bool unreadable = false;
  if (!ReadContainerDirectory(file, directory.get(), &problem, &unreadable)) {
    return unreadable ? Unreadable() : Refused(problem);
  }
  VolumeTable table;
  auto first = std::make_unique<Volume>();
  PayloadCheck check = CheckContainer(
      file, *directory,
      [&](uint32_t index, const Volume& volume) {
        if (index == 0) {
          std::memcpy(static_cast<void*>(first.get()), &volume, PayloadSize);
        }
        AddVolumeToTable(volume.Header, table);
      },
      &table.Blocks);
  if (!check.PayloadValid) {
    return check;
  }
  std::memcpy(static_cast<void*>(&FirstVolume), first.get(), PayloadSize);
  table.ReadVolume = [file = std::move(file), directory](uint32_t index,
                                                         Volume& into) {
    return ReadContainerVolume(file, *directory, index, &into);
  };
  InstallVolumeTable(std::move(table));
  return check;
}

}  // namespace

PayloadCheck InstallBook(FileBytes file) {
  uint8_t trailer[TrailerSize] = {};
  if (file.Size < TrailerSize) {
    return Refused("the file is too short to hold a book");
  }
  if (!file.ReadAt(file.Size - TrailerSize, trailer)) {
    return Unreadable();
  }
  if (IsContainerTrailer(trailer)) {
    return InstallContainer(std::move(file));
  }
  if (std::memcmp(trailer, TrailerMagic, sizeof(TrailerMagic) - 1) == 0) {
    return InstallOnePayload(file);
  }
  return Refused("the file does not end in a book");
}

PayloadCheck InstallBook(std::vector<uint8_t> bytes) {
  auto kept = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  FileBytes file = BytesInMemory(*kept);
  // The bytes live as long as the reads that need them.
  file.ReadAt = [kept, read = std::move(file.ReadAt)](uint64_t offset,
                                                      std::span<uint8_t> out) {
    return read(offset, out);
  };
  return InstallBook(std::move(file));
}

}  // namespace quire
