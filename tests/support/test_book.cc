#include "tests/support/test_book.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "document/book_loading.h"
#include "document/book_payload.h"
#include "document/book_volumes.h"
#include "document/document_header.h"
#include "document/payload_trailer.h"

namespace quire {
namespace {

// Lengths beyond a slot's capacity are stored as given (up to 255), so that
// tests can build the too-long strings the checker must refuse.
template <std::size_t N>
void SetString(ShortString<N>& slot, const std::string& text) {
  slot.Length = static_cast<uint8_t>(std::min<std::size_t>(text.size(), 255));
  std::memcpy(slot.Chars, text.data(), std::min(text.size(), N));
}

// Stores the lines one after another, each with its carriage return; a line
// that does not fit is cut at the end of the store.
void StoreLines(const TestBook& book, DocumentHeader& header,
                TextStoreBlock& store) {
  std::vector<const std::string*> lines;
  for (const std::string& line : book.Lines) {
    lines.push_back(&line);
  }
  for (const std::string& line : book.PictureLines) {
    lines.push_back(&line);
  }
  // Lines "ab" and "c" become "ab\rc\r" with offsets 0 and 3; an empty line still takes its one
  // carriage return.
  std::size_t p = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A line past the table gets no offset, yet its bytes are still stored. The offset is capped
    // at 65535, the largest value its 16 bits hold.
    if (i < MaxLines) {
      header.LineOffsets[i].Set(
          static_cast<uint16_t>(std::min<std::size_t>(p, 0xFFFF)));
    }
    for (char c : *lines[i]) {
      if (p < TextStoreSize) {
        store[p++] = static_cast<uint8_t>(c);
      }
    }
    if (p < TextStoreSize) {
      store[p++] = '\r';
    }
  }
}

}  // namespace

std::vector<uint8_t> TestBookPayload(const TestBook& book) {
  // The header alone is 37 KB: keep it off the stack of every test.
  static DocumentHeader header;
  // Static blocks keep their contents between calls, so each is refilled below before a field is
  // set; without that, one test's book would show through in the next.
  static TextStoreBlock store;
  static FragmentTableBlock fragments;
  std::memset(static_cast<void*>(&header), FillerByte, sizeof header);
  store.fill(' ');
  fragments.fill(FragmentEntry{});

  header.LeftMargin = book.LeftMargin;
  header.StartScheme = book.StartScheme;
  std::memcpy(header.CustomScheme, book.CustomScheme, sizeof book.CustomScheme);
  std::memcpy(header.MenuColours, book.MenuColours, sizeof book.MenuColours);
  SetString(header.Banner, book.Banner);
  header.TitleLineCount = static_cast<uint8_t>(book.TitleLines.size());
  for (std::size_t i = 0; i < book.TitleLines.size() && i < MaxTitleLines;
       ++i) {
    SetString(header.TitleLines[i], book.TitleLines[i]);
  }
  header.MenuStyle = book.MenuStyle;
  header.SectionCount = static_cast<uint8_t>(book.Sections.size());
  header.SectionStartCount = header.SectionCount;
  for (std::size_t i = 0; i < book.Sections.size(); ++i) {
    if (i < MaxSections) {
      SetString(header.SectionTitles[i], book.Sections[i].Title);
    }
    if (i < MaxSectionStarts) {
      header.SectionStarts[i].Set(book.Sections[i].FirstLine);
    }
  }
  // Picture lines are left out of this count, though they follow the text in both the store and
  // the offset table.
  header.LineCount.Set(static_cast<uint16_t>(book.Lines.size()));
  header.Compressed = book.Compressed ? 1 : 0;
  header.InfoLineCount = static_cast<uint8_t>(book.InfoLines.size());
  for (std::size_t i = 0; i < book.InfoLines.size() && i < MaxInfoLines; ++i) {
    SetString(header.InfoLines[i], book.InfoLines[i]);
  }
  header.OutputPermission = book.OutputPermission;
  header.PageBreakMarker = book.PageBreakMarker;
  header.MenuPicture = book.PictureLines.empty() ? 0 : 1;
  header.MenuPictureLines = static_cast<uint8_t>(book.PictureLines.size());
  StoreLines(book, header, store);

  for (std::size_t i = 0; i < book.Fragments.size() && i < FragmentCount; ++i) {
    const std::string& text = book.Fragments[i];
    fragments[i].Length =
        static_cast<uint8_t>(std::min<std::size_t>(text.size(), 255));
    std::memcpy(fragments[i].Chars, text.data(),
                std::min<std::size_t>(text.size(), 6));
  }

  // The resize drops the trailer, leaving just the bytes that CheckPayload takes.
  std::vector<uint8_t> payload = PayloadWithTrailer(header, store, fragments);
  payload.resize(PayloadSize);
  return payload;
}

void UseTestBook(const TestBook& book) {
  const std::vector<uint8_t> payload = TestBookPayload(book);
  const PayloadCheck check = CheckPayload(payload);
  // ADD_FAILURE marks the test as failed but does not stop it, so the caller runs on with whatever
  // book was installed before.
  if (!check.PayloadValid) {
    ADD_FAILURE() << "malformed test book: " << check.Problem;
    return;
  }
  InstallPayload(payload);
}

void UseTestVolumes(const std::vector<TestBook>& volumes,
                    std::vector<BookBlockBytes> blocks) {
  auto payloads = std::make_shared<std::vector<std::vector<uint8_t>>>();
  VolumeTable table;
  table.Blocks = std::move(blocks);
  for (const TestBook& book : volumes) {
    payloads->push_back(TestBookPayload(book));
    const PayloadCheck check = CheckPayload(payloads->back());
    if (!check.PayloadValid) {
      ADD_FAILURE() << "malformed test volume " << payloads->size() << ": "
                    << check.Problem;
      return;
    }
    auto header = std::make_unique<DocumentHeader>();
    std::memcpy(header.get(), payloads->back().data(), HeaderSize);
    AddVolumeToTable(*header, table);
  }
  InstallPayload(payloads->front());
  table.ReadVolume = [payloads](uint32_t index, Volume& into) {
    const std::vector<uint8_t>& bytes = (*payloads)[index];
    std::memcpy(static_cast<void*>(&into.Header), bytes.data(), HeaderSize);
    std::memcpy(into.Store.data(), bytes.data() + TextStoreOffset,
                TextStoreSize);
    std::memcpy(static_cast<void*>(into.Fragments.data()),
                bytes.data() + FragmentTableOffset, FragmentTableSize);
    return true;
  };
  InstallVolumeTable(std::move(table));
}

TestBook NumberedLines(int count) {
  TestBook book;
  for (int i = 1; i <= count; ++i) {
    book.Lines.push_back("Line " + std::to_string(i));
  }
  return book;
}

std::string Letters(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += static_cast<char>('a' + i % 26);
  }
  return text;
}

}  // namespace quire
