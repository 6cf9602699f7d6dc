// Packs the guide's payload and trailer for the reader to carry:
//   pack_guide GUIDE.payload GUIDE.packed
// It refuses a payload the reader would refuse, so that a broken guide
// fails the build rather than the reader.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "document/book_payload.h"
#include "document/packed_book.h"
#include "document/payload_trailer.h"

int main(int argc, char** argv) {
  using namespace quire;
  if (argc != 3) {
    std::fprintf(stderr, "usage: pack_guide PAYLOAD PACKED\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  const PayloadLocation location = LocatePayload(bytes);
  if (bytes.size() != PayloadSize + TrailerSize || !location.TrailerValid ||
      !CheckPayload(std::span(bytes).first(PayloadSize)).PayloadValid) {
    std::fprintf(stderr, "pack_guide: %s is not a sound payload and trailer\n",
                 argv[1]);
    return 1;
  }
  const std::vector<uint8_t> packed = PackBook(bytes);
  std::vector<uint8_t> back(bytes.size());
  if (!UnpackBook(packed, back) || back != bytes) {
    std::fprintf(stderr, "pack_guide: the packed form does not unpack\n");
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(packed.data()),
            static_cast<std::streamsize>(packed.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "pack_guide: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
