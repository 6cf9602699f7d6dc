#include "tools/bind/fragments.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "document/line_decoding.h"

namespace quire {
namespace {

// Slot s of a match row stands for fragments of length s + MinFragmentLength.
constexpr std::size_t LengthSlots = MaxFragmentLength - MinFragmentLength + 1;
constexpr int NoCandidate = -1;
// Step values below zero leave the numbers from 0 up for candidate ids, so one int tells all three
// kinds of step apart.
constexpr int LiteralStep = -1;
constexpr int TabStep = -2;

// Lists of numbers kept one after another in one array: list i is
// Items[Starts[i]] to Items[Starts[i + 1]] - 1. A vector of its own for each
// would cost an allocation per candidate on every pass of the search.
struct Lists {
  std::vector<uint32_t> Starts;
  std::vector<uint32_t> Items;
  std::span<const uint32_t> operator[](std::size_t i) const {
    return {Items.data() + Starts[i], Items.data() + Starts[i + 1]};
  }
};

// Every distinct segment, the candidates that match at each of its
// positions, and which segments each candidate occurs in.
struct Pool {
  std::vector<std::string> Candidates;
  std::vector<std::string_view> Texts;
  std::vector<std::size_t> Weights;
  std::vector<std::size_t> Starts;  // Positions of segment k: Starts[k]...
  std::vector<std::array<int, LengthSlots>> Match;
  Lists OccursIn;
};

// For each of `count` lists, the segments k (in order, each once) for which
// `visit(k, add)` calls add(id) for the list's id.
template <typename Visit>
Lists GroupBySegment(std::size_t count, std::size_t segments, Visit visit) {
  Lists lists;
  lists.Starts.assign(count + 1, 0);
  std::vector<uint32_t> last(count, UINT32_MAX);
  for (std::size_t k = 0; k < segments; ++k) {
    visit(k, [&](int id) {
      if (last[id] != k) {
        last[id] = static_cast<uint32_t>(k);
        ++lists.Starts[id + 1];
      }
    });
  }
  for (std::size_t id = 0; id < count; ++id) {
    lists.Starts[id + 1] += lists.Starts[id];
  }
  lists.Items.resize(lists.Starts[count]);
  std::vector<uint32_t> next(lists.Starts.begin(), lists.Starts.end() - 1);
  last.assign(count, UINT32_MAX);
  for (std::size_t k = 0; k < segments; ++k) {
    visit(k, [&](int id) {
      if (last[id] != k) {
        last[id] = static_cast<uint32_t>(k);
        lists.Items[next[id]++] = static_cast<uint32_t>(k);
      }
    });
  }
  return lists;
}

// The state of the search: which candidates are in the table, what each
// segment costs with them, and which candidates its parse uses.
struct Search {
  const Pool& P;
  std::vector<uint8_t> Active;
  // Cost, Used and Total describe the parse with the table as it was at the last ParseAll or
  // committed Reparse. They are stale once Active changes.
  std::vector<std::size_t> Cost;
  std::vector<std::vector<int>> Used;
  std::size_t Total = 0;
  // Work space of Parse, kept between calls to save allocations: Scratch[i] is the least number of
  // bytes for the text from position i to its end.
  std::vector<std::size_t> Scratch;
  std::vector<int> Steps;

  explicit Search(const Pool& pool)
      : P(pool),
        Active(pool.Candidates.size(), 1),
        Cost(pool.Texts.size(), 0),
        Used(pool.Texts.size()) {}

  // The optimal parse of segment k with the active candidates.
  std::size_t Parse(std::size_t k, std::vector<int>* used) {
    const std::string_view text = P.Texts[k];
    const std::size_t n = text.size();
    const std::size_t base = P.Starts[k];
    Scratch.assign(n + 1, 0);
    Steps.assign(n + 1, LiteralStep);
    // Working from the end, each position takes the cheapest step given the best costs behind it.
    // With "abc", "abcd" and "defg" active, "abcdefg" costs 2 as "abc" and "defg", where taking
    // the longest match first would cost 4. The strict comparisons keep the first step tried on a
    // tie: literal, tab, then longer fragments before shorter ones.
    for (std::size_t i = n; i-- > 0;) {
      std::size_t best = Scratch[i + 1] + 1;
      int step = LiteralStep;
      if (EightBlanksAt(text, i) && Scratch[i + TabWidth] + 1 < best) {
        best = Scratch[i + TabWidth] + 1;
        step = TabStep;
      }
      const auto& match = P.Match[base + i];
      for (std::size_t slot = LengthSlots; slot-- > 0;) {
        const int id = match[slot];
        if (id != NoCandidate && Active[id] != 0) {
          const std::size_t length = slot + MinFragmentLength;
          if (Scratch[i + length] + 1 < best) {
            best = Scratch[i + length] + 1;
            step = id;
          }
        }
      }
      Scratch[i] = best;
      Steps[i] = step;
    }
    // The steps are followed forwards from 0, as only those on that path belong to the parse. A
    // candidate used twice is listed twice.
    if (used != nullptr) {
      used->clear();
      for (std::size_t i = 0; i < n;) {
        const int step = Steps[i];
        if (step >= 0) {
          used->push_back(step);
          i += P.Candidates[step].size();
        } else {
          i += step == TabStep ? TabWidth : 1;
        }
      }
    }
    return Scratch[0];
  }

  void ParseAll() {
    Total = 0;
    for (std::size_t k = 0; k < P.Texts.size(); ++k) {
      Cost[k] = Parse(k, &Used[k]);
      Total += Cost[k] * P.Weights[k];
    }
  }

  // Segments whose parse uses each candidate.
  Lists UsersOf() const {
    return GroupBySegment(P.Candidates.size(), Used.size(),
                          [&](std::size_t k, auto add) {
                            for (int id : Used[k]) {
                              add(id);
                            }
                          });
  }

  // What the total would grow by without candidate `id`.
  std::size_t RemovalCost(int id, std::span<const uint32_t> users) {
    Active[id] = 0;
    std::size_t grows = 0;
    for (uint32_t k : users) {
      grows += (Parse(k, nullptr) - Cost[k]) * P.Weights[k];
    }
    Active[id] = 1;
    return grows;
  }

  // What the total would shrink by with candidate `id` added.
  std::size_t AdditionGain(int id) {
    // The reverse of RemovalCost: the candidate must be inactive, and the segments that contain it
    // are the ones that could gain.
    Active[id] = 1;
    std::size_t shrinks = 0;
    for (uint32_t k : P.OccursIn[id]) {
      shrinks += (Cost[k] - Parse(k, nullptr)) * P.Weights[k];
    }
    Active[id] = 0;
    return shrinks;
  }

  // Reparses the segments touched by a change of the table. With `commit`
  // clear the costs are only compared and the table is put back.
  std::size_t Reparse(const std::vector<uint32_t>& touched, bool commit) {
    // The caller sets Active before the call and restores it when it drops the change. A segment
    // listed twice would have its difference counted twice, so `touched` must hold no duplicates.
    std::size_t total = Total;
    for (uint32_t k : touched) {
      std::vector<int> used;
      const std::size_t cost = Parse(k, commit ? &used : nullptr);
      total = total - Cost[k] * P.Weights[k] + cost * P.Weights[k];
      if (commit) {
        Cost[k] = cost;
        Used[k] = std::move(used);
      }
    }
    if (commit) {
      Total = total;
    }
    return total;
  }
};

// The keys (PackFragment) of the fragments that start at `text[i]`, of each
// length that fits, shortest first.
template <typename Visit>
void ForEachFragmentAt(std::string_view text, std::size_t i, Visit visit) {
  uint64_t chars = static_cast<uint8_t>(text[i]);
  for (std::size_t length = MinFragmentLength;
       length <= MaxFragmentLength && i + length <= text.size(); ++length) {
    chars |= static_cast<uint64_t>(static_cast<uint8_t>(text[i + length - 1]))
             << (8 * (length - 1));
    visit(length, chars | static_cast<uint64_t>(length) << 56);
  }
}

// The candidates' ids by key: open addressing in a table of twice as many
// slots or more (a key is never 0, its length is in it).
class CandidateIds {
 public:
  explicit CandidateIds(std::size_t count) {
    std::size_t size = 16;
    while (size < 2 * count) {
      size *= 2;
    }
    Slots.assign(size, {0, NoCandidate});
    Mask = size - 1;
  }
  void Add(uint64_t key, int id) {
    std::size_t slot = Hash(key);
    while (Slots[slot].first != 0) {
      slot = (slot + 1) & Mask;
    }
    Slots[slot] = {key, id};
  }
  int Find(uint64_t key) const {
    for (std::size_t slot = Hash(key);; slot = (slot + 1) & Mask) {
      if (Slots[slot].first == key || Slots[slot].first == 0) {
        return Slots[slot].second;
      }
    }
  }

 private:
  std::size_t Hash(uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 32) & Mask;
  }
  std::vector<std::pair<uint64_t, int>> Slots;
  std::size_t Mask = 0;
};

Pool BuildPool(const std::vector<Segment>& segments, std::size_t poolSize,
               std::size_t sampleBytes) {
  Pool pool;
  // Equal segments are parsed once and weighted, in the order of their
  // text.
  std::vector<std::pair<std::string_view, std::size_t>> taken;
  std::size_t bytes = 0;
  for (const Segment& s : segments) {
    if (bytes >= sampleBytes) {
      break;
    }
    if (!s.Text.empty() && s.Count > 0) {
      bytes += s.Text.size();
      taken.push_back({s.Text, s.Count});
    }
  }
  std::sort(taken.begin(), taken.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < taken.size();) {
    std::size_t weight = 0;
    const std::string_view text = taken[i].first;
    for (; i < taken.size() && taken[i].first == text; ++i) {
      weight += taken[i].second;
    }
    pool.Texts.push_back(text);
    pool.Weights.push_back(weight);
  }
  // Every occurrence as its key and weight, sorted, so that equal keys are
  // neighbours: one allocation instead of a node per fragment.
  std::vector<std::pair<uint64_t, std::size_t>> occurrences;
  occurrences.reserve(bytes * LengthSlots);
  for (std::size_t k = 0; k < pool.Texts.size(); ++k) {
    const std::string_view text = pool.Texts[k];
    for (std::size_t i = 0; i < text.size(); ++i) {
      ForEachFragmentAt(text, i, [&](std::size_t, uint64_t key) {
        occurrences.push_back({key, pool.Weights[k]});
      });
    }
  }
  std::sort(occurrences.begin(), occurrences.end());
  struct Scored {
    std::size_t Score;
    uint64_t Key;
  };
  std::vector<Scored> scored;
  for (std::size_t i = 0; i < occurrences.size();) {
    const uint64_t key = occurrences[i].first;
    std::size_t count = 0;
    for (; i < occurrences.size() && occurrences[i].first == key; ++i) {
      count += occurrences[i].second;
    }
    const std::size_t length = key >> 56;
    if (count >= 2) {
      scored.push_back({count * (length - 1), key});
    }
  }
  std::sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
    return a.Score != b.Score ? a.Score > b.Score : a.Key < b.Key;
  });
  if (scored.size() > poolSize) {
    scored.resize(poolSize);
  }
  CandidateIds ids(scored.size());
  for (const Scored& s : scored) {
    ids.Add(s.Key, static_cast<int>(pool.Candidates.size()));
    std::string text;
    const std::size_t length = s.Key >> 56;
    for (std::size_t i = 0; i < length; ++i) {
      text += static_cast<char>((s.Key >> (8 * i)) & 0xFF);
    }
    pool.Candidates.push_back(text);
  }
  pool.Match.reserve(bytes);
  for (std::size_t k = 0; k < pool.Texts.size(); ++k) {
    const std::string_view text = pool.Texts[k];
    pool.Starts.push_back(pool.Match.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      std::array<int, LengthSlots> match;
      match.fill(NoCandidate);
      ForEachFragmentAt(text, i, [&](std::size_t length, uint64_t key) {
        match[length - MinFragmentLength] = ids.Find(key);
      });
      pool.Match.push_back(match);
    }
  }
  pool.OccursIn = GroupBySegment(
      pool.Candidates.size(), pool.Texts.size(), [&](std::size_t k, auto add) {
        const std::size_t end =
            k + 1 < pool.Starts.size() ? pool.Starts[k + 1] : pool.Match.size();
        for (std::size_t p = pool.Starts[k]; p < end; ++p) {
          for (int id : pool.Match[p]) {
            if (id != NoCandidate) {
              add(id);
            }
          }
        }
      });
  return pool;
}

std::vector<int> ActiveIds(const Search& search) {
  std::vector<int> ids;
  for (std::size_t id = 0; id < search.Active.size(); ++id) {
    if (search.Active[id] != 0) {
      ids.push_back(static_cast<int>(id));
    }
  }
  return ids;
}

// Removes candidates until the table fits: first by how much the current
// parse gains from each (cheap, while the pool is large), then by the exact
// cost of losing each.
void Eliminate(Search& search) {
  // Above this size the exact cost, which reparses segments for every candidate, would take too
  // long.
  constexpr std::size_t ExactFrom = 3 * FragmentCount;
  for (;;) {
    std::vector<int> active = ActiveIds(search);
    if (active.size() <= FragmentCount) {
      return;
    }
    const auto users = search.UsersOf();
    std::vector<std::pair<std::size_t, int>> value;
    const bool exact = active.size() <= ExactFrom;
    for (int id : active) {
      std::size_t v = 0;
      if (exact) {
        v = search.RemovalCost(id, users[id]);
      } else {
        // The estimate counts weighted uses times the bytes saved per use, without asking what the
        // parse would use instead.
        for (uint32_t k : users[id]) {
          v += search.P.Weights[k] *
               static_cast<std::size_t>(std::count(search.Used[k].begin(),
                                                   search.Used[k].end(), id));
        }
        v *= search.P.Candidates[id].size() - 1;
      }
      value.push_back({v, id});
    }
    std::sort(value.begin(), value.end());
    const std::size_t excess = active.size() - FragmentCount;
    // Candidates go in batches, since each loss changes what the rest are worth. An excess of 80
    // removes 10 when exact and 26 otherwise; at least one always goes, so the loop ends.
    std::size_t remove = exact ? std::max<std::size_t>(1, excess / 8)
                               : std::max<std::size_t>(1, excess / 3);
    // Candidates the parse does not use at all cost nothing to drop.
    while (remove < excess && value[remove].first == 0) {
      ++remove;
    }
    for (std::size_t i = 0; i < remove; ++i) {
      search.Active[value[i].second] = 0;
    }
    // The removals made the costs and uses stale, and the next pass measures with them.
    search.ParseAll();
  }
}

// Swaps a table entry for an outside candidate whenever that makes the
// total smaller, until a pass finds nothing or the rounds run out.
void Swap(Search& search, std::size_t rounds) {
  for (std::size_t round = 0; round < rounds; ++round) {
    bool improved = false;
    const auto users = search.UsersOf();
    std::vector<std::pair<std::size_t, int>> removal;
    for (int id : ActiveIds(search)) {
      removal.push_back({search.RemovalCost(id, users[id]), id});
    }
    std::sort(removal.begin(), removal.end());
    for (std::size_t id = 0; id < search.Active.size(); ++id) {
      if (search.Active[id] != 0 || removal.empty()) {
        continue;
      }
      const std::size_t gain = search.AdditionGain(static_cast<int>(id));
      if (gain <= removal.front().first) {
        continue;
      }
      // Try the cheapest few entries to give up for this one.
      for (std::size_t r = 0; r < std::min<std::size_t>(3, removal.size());
           ++r) {
        const int out = removal[r].second;
        const std::span<const uint32_t> occurs = search.P.OccursIn[id];
        std::vector<uint32_t> touched(occurs.begin(), occurs.end());
        for (std::size_t k = 0; k < search.Used.size(); ++k) {
          if (std::find(search.Used[k].begin(), search.Used[k].end(), out) !=
              search.Used[k].end()) {
            touched.push_back(static_cast<uint32_t>(k));
          }
        }
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()),
                      touched.end());
        search.Active[id] = 1;
        search.Active[out] = 0;
        if (search.Reparse(touched, false) < search.Total) {
          search.Reparse(touched, true);
          removal.erase(removal.begin() + static_cast<std::ptrdiff_t>(r));
          // Its worth is not known exactly until the next round; keep it
          // out of reach of this one.
          removal.push_back({gain, static_cast<int>(id)});
          std::sort(removal.begin(), removal.end());
          improved = true;
          break;
        }
        search.Active[id] = 0;
        search.Active[out] = 1;
      }
    }
    if (!improved) {
      return;
    }
  }
}

}  // namespace

// The length goes into the top byte and character i into bits 8i to 8i + 7, so "ab" gives
// 0x0200000000006261. Seven characters fit; beyond that, strings of equal length that differ later
// share a key. The cast to uint8_t keeps high characters from spilling into the bits above.
uint64_t PackFragment(std::string_view text) {
  uint64_t key = static_cast<uint64_t>(text.size()) << 56;
  for (std::size_t i = 0; i < text.size() && i < 7; ++i) {
    key |= static_cast<uint64_t>(static_cast<uint8_t>(text[i])) << (8 * i);
  }
  return key;
}

bool EightBlanksAt(std::string_view text, std::size_t position) {
  // The range is tested first, so fewer than eight blanks at the end of the text do not count as a
  // tab.
  return position + TabWidth <= text.size() &&
         text.compare(position, TabWidth, "        ") == 0;
}

FragmentList ChooseFragments(const std::vector<Segment>& segments,
                             const ChoiceOptions& options) {
  const Pool pool = BuildPool(segments, options.PoolSize, options.SampleBytes);
  Search search(pool);
  search.ParseAll();
  Eliminate(search);
  Swap(search, options.SwapRounds);
  // Entries the final parse never uses would only waste codes.
  std::vector<uint8_t> used(pool.Candidates.size(), 0);
  for (const std::vector<int>& ids : search.Used) {
    for (int id : ids) {
      used[id] = 1;
    }
  }
  FragmentList list;
  for (int id : ActiveIds(search)) {
    if (used[id] != 0) {
      list.push_back(pool.Candidates[id]);
    }
  }
  std::sort(list.begin(), list.end(),
            [](const std::string& a, const std::string& b) {
              return a.size() != b.size() ? a.size() > b.size() : a < b;
            });
  return list;
}

FragmentEncoder::FragmentEncoder(const FragmentList& fragments)
    : Entries(fragments), ByLength(MaxFragmentLength + 1) {
  for (std::size_t i = 0; i < fragments.size() && i < FragmentCount; ++i) {
    ByLength[fragments[i].size()].push_back(
        {PackFragment(fragments[i]), static_cast<int>(FirstFragmentCode + i)});
    FirstPairs.set(static_cast<uint8_t>(fragments[i][0]) * 256u +
                   static_cast<uint8_t>(fragments[i][1]));
  }
  for (auto& entries : ByLength) {
    std::sort(entries.begin(), entries.end());
  }
}

int FragmentEncoder::CodeAt(std::string_view text, std::size_t position,
                            std::size_t length) const {
  const auto& entries = ByLength[length];
  const uint64_t key = PackFragment(text.substr(position, length));
  // Codes are not below 0, so a pair with 0 sorts ahead of every entry with the same key, and the
  // search lands on the lowest code.
  const auto found = std::lower_bound(entries.begin(), entries.end(),
                                      std::pair<uint64_t, int>{key, 0});
  return found != entries.end() && found->first == key ? found->second : -1;
}

std::size_t FragmentEncoder::Parse(std::string_view text,
                                   std::vector<uint8_t>* steps) const {
  const std::size_t n = text.size();
  std::vector<std::size_t> cost(n + 1, 0);
  steps->assign(n + 1, 1);  // Characters each step covers.
  for (std::size_t i = n; i-- > 0;) {
    std::size_t best = cost[i + 1] + 1;
    uint8_t step = 1;
    if (EightBlanksAt(text, i) && cost[i + TabWidth] + 1 < best) {
      best = cost[i + TabWidth] + 1;
      step = TabWidth;
    }
    const bool starts =
        i + 1 < n && FirstPairs.test(static_cast<uint8_t>(text[i]) * 256u +
                                     static_cast<uint8_t>(text[i + 1]));
    for (std::size_t length = MaxFragmentLength;
         starts && length >= MinFragmentLength; --length) {
      if (i + length <= n && cost[i + length] + 1 < best &&
          CodeAt(text, i, length) >= 0) {
        best = cost[i + length] + 1;
        step = static_cast<uint8_t>(length);
      }
    }
    cost[i] = best;
    (*steps)[i] = step;
  }
  return cost[0];
}

std::string FragmentEncoder::Encode(std::string_view text) const {
  std::vector<uint8_t> steps;
  Parse(text, &steps);
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t step = steps[i];
    if (step == 1) {
      // Literals are copied as they are, with no mark for characters that have the value of a
      // code.
      out += text[i];
    } else if (step == TabWidth) {
      out += static_cast<char>(Tab);
    } else {
      out += static_cast<char>(CodeAt(text, i, step));
    }
    i += step;
  }
  return out;
}

// Equals the length of what Encode returns, as both follow the same parse.
std::size_t FragmentEncoder::EncodedSize(std::string_view text) const {
  std::vector<uint8_t> steps;
  return Parse(text, &steps);
}

// Entry i belongs to code FirstFragmentCode + i, as in the encoder. Unused entries stay zero, with
// length 0.
FragmentTableBlock MakeFragmentTable(const FragmentList& fragments) {
  FragmentTableBlock table = {};
  for (std::size_t i = 0; i < fragments.size() && i < FragmentCount; ++i) {
    table[i].Length = static_cast<uint8_t>(fragments[i].size());
    std::memcpy(table[i].Chars, fragments[i].data(), fragments[i].size());
  }
  return table;
}

}  // namespace quire
