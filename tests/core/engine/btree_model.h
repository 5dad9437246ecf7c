// A reference model of one index beside the real one: every call goes to both
// and the answers (status number, key, DataRef) must agree. The model keeps
// the entries in a std::set in key order and follows the reading position the
// way the index's cursor does, including what AddKey and DeleteKey do to it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/engine/key_order.h"
#include "core/engine/status.h"

namespace kv::engine::testing {

// The index under test, answering with engine status numbers (0 on success).
class IndexApi {
 public:
  virtual ~IndexApi() = default;
  virtual int AddKey(const std::string& key, int32_t ref) = 0;
  virtual int DeleteKey(const std::string& key, int32_t ref) = 0;
  virtual int FindKey(const std::string& key, int32_t* ref) = 0;
  virtual int SearchKey(std::string* key, int32_t* ref) = 0;
  virtual int NextKey(std::string* key, int32_t* ref) = 0;
  virtual void ClearKey() = 0;
  // Problems found by the integrity check (empty when sound).
  virtual std::vector<std::string> Check() = 0;
};

struct Entry {
  std::string key;
  int32_t ref = 0;
  friend bool operator==(const Entry& a, const Entry& b) {
    return a.key == b.key && a.ref == b.ref;
  }
  friend void PrintTo(const Entry& e, std::ostream* os) { *os << e.key << "/" << e.ref; }
};

class IndexModel {
 public:
  IndexModel(bool dups, int key_len) : dups_(dups), key_len_(key_len), set_(Less{dups}) {}

  size_t size() const { return set_.size(); }
  std::vector<Entry> Entries() const { return {set_.begin(), set_.end()}; }
  bool dups() const { return dups_; }
  const Entry* AnyEntry(std::mt19937& rng) const {
    if (set_.empty()) return nullptr;
    auto it = set_.begin();
    std::advance(it, std::uniform_int_distribution<size_t>(0, set_.size() - 1)(rng));
    return &*it;
  }

  int AddKey(const std::string& key, int32_t ref) {
    if (int(key.size()) > key_len_) return err::kKeyTooLong;
    valid_ = false;
    if (set_.count(Entry{key, ref})) return err::kAddKeyExists;
    set_.insert(Entry{key, ref});
    return 0;
  }
  int DeleteKey(const std::string& key, int32_t ref) {
    valid_ = false;
    auto it = set_.find(Entry{key, ref});
    if (it == set_.end()) return err::kDeleteKeyNotFound;
    set_.erase(it);
    return 0;
  }
  int FindKey(const std::string& key, int32_t* ref) {
    *ref = 0;
    Entry probe{key, 0};
    auto it = set_.lower_bound(probe);
    depth0_ = it == set_.begin();
    valid_ = true;
    if (!dups_) {
      pos_ = probe;
      if (it != set_.end() && it->key == key) {
        *ref = it->ref;
        pos_ = *it;
        depth0_ = false;
        return 0;
      }
      return err::kFindKeyNotFound;
    }
    if (it == set_.end()) {
      depth0_ = true;
      return err::kFindKeyNotFound;
    }
    depth0_ = false;
    pos_ = *it;
    if (it->key != key) return err::kFindKeyNotFound;
    *ref = it->ref;
    return 0;
  }
  int SearchKey(std::string* key, int32_t* ref) {
    *ref = 0;
    auto it = set_.lower_bound(Entry{*key, 0});
    valid_ = true;
    if (it == set_.end()) {
      depth0_ = true;
      return err::kSearchKeyNotFound;
    }
    depth0_ = false;
    pos_ = *it;
    *key = it->key;
    *ref = it->ref;
    return 0;
  }
  int NextKey(std::string* key, int32_t* ref) {
    std::set<Entry, Less>::iterator it;
    if (depth0_) {
      it = set_.begin();
    } else {
      it = set_.upper_bound(valid_ ? pos_ : Entry{*key, *ref});
    }
    valid_ = true;
    if (it == set_.end()) {
      depth0_ = true;
      return err::kNextKeyNone;
    }
    depth0_ = false;
    pos_ = *it;
    *key = it->key;
    *ref = it->ref;
    return 0;
  }
  void ClearKey() {
    depth0_ = true;
    valid_ = true;
  }

 private:
  struct Less {
    bool dups;
    bool operator()(const Entry& a, const Entry& b) const {
      return CompareEntries(a.key, a.ref, b.key, b.ref, dups) < 0;
    }
  };

  bool dups_;
  int key_len_;
  std::set<Entry, Less> set_;
  bool depth0_ = true;
  bool valid_ = false;
  Entry pos_;
};

// Keys of 1..30 characters over letters of both cases, Swedish letters,
// digits, a space and bytes above 0x7F (0x80 and 0x9F among them).
inline std::string RandomKey(std::mt19937& rng, int max_len) {
  static const std::string chars = "AaBbZz09 \xC4\xC5\xD6\xE4\xE5\xF6\xC9\xE9\x80\x9F\x8A\xFF\xDF";
  int len = std::uniform_int_distribution<int>(1, max_len)(rng);
  std::string k;
  for (int i = 0; i < len; ++i) {
    k += chars[std::uniform_int_distribution<size_t>(0, chars.size() - 1)(rng)];
  }
  return k;
}

// Runs `steps` random calls against both and checks every answer. With
// `check_every` > 0 the integrity check runs after every that many changes.
inline void RunModel(IndexApi& api, IndexModel& model, int steps, uint32_t seed,
                     int check_every = 1) {
  std::mt19937 rng(seed);
  // A pool of keys so that adds hit existing keys and deletes find entries.
  std::vector<std::string> pool;
  for (int i = 0; i < 600; ++i) {
    // A third share their first ten characters or more, as invoice numbers
    // of one year do, so that pages hold long runs of keys that only their
    // tails tell apart.
    pool.push_back(i % 3 ? RandomKey(rng, 30) : "Faktura \xC5r" + RandomKey(rng, 20));
  }
  std::string cur_key;
  int32_t cur_ref = 0;
  std::string model_key;
  int32_t model_ref = 0;
  int changes = 0;
  auto pick = [&] { return pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng)]; };
  auto ref_of = [&] {
    return model.dups() ? std::uniform_int_distribution<int32_t>(1, 6)(rng)
                        : std::uniform_int_distribution<int32_t>(1, 100000)(rng);
  };
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    int op = std::uniform_int_distribution<int>(0, 99)(rng);
    // Grow first, then shrink, then mix, so that the tree both deepens and
    // empties again.
    int phase = step * 3 / steps;
    int add_share = phase == 0 ? 55 : (phase == 1 ? 15 : 35);
    int del_share = phase == 0 ? 15 : (phase == 1 ? 55 : 35);
    if (op < add_share) {
      std::string k = pick();
      int32_t r = ref_of();
      ASSERT_EQ(model.AddKey(k, r), api.AddKey(k, r)) << "AddKey";
      ++changes;
    } else if (op < add_share + del_share) {
      std::string k;
      int32_t r;
      const Entry* e = model.AnyEntry(rng);
      if (e && op % 5 != 0) {
        k = e->key;
        // In a unique index the DataRef given does not matter.
        r = model.dups() ? e->ref : ref_of();
      } else {
        k = pick();
        r = ref_of();
      }
      ASSERT_EQ(model.DeleteKey(k, r), api.DeleteKey(k, r)) << "DeleteKey";
      ++changes;
    } else if (op < add_share + del_share + 10) {
      std::string k = op % 2 ? pick() : (model.AnyEntry(rng) ? model.AnyEntry(rng)->key : pick());
      int32_t r1, r2;
      ASSERT_EQ(model.FindKey(k, &r1), api.FindKey(k, &r2)) << "FindKey";
      ASSERT_EQ(r1, r2);
      cur_key = model_key = k;
      cur_ref = r2;
      model_ref = r1;
    } else if (op < add_share + del_share + 15) {
      std::string k = RandomKey(rng, 3);
      cur_key = model_key = k;
      int s1 = model.SearchKey(&model_key, &model_ref);
      int s2 = api.SearchKey(&cur_key, &cur_ref);
      ASSERT_EQ(s1, s2) << "SearchKey";
      ASSERT_EQ(model_key, cur_key);
      ASSERT_EQ(model_ref, cur_ref);
    } else if (op < 98) {
      int n = std::uniform_int_distribution<int>(1, 20)(rng);
      for (int i = 0; i < n; ++i) {
        int s1 = model.NextKey(&model_key, &model_ref);
        int s2 = api.NextKey(&cur_key, &cur_ref);
        ASSERT_EQ(s1, s2) << "NextKey";
        ASSERT_EQ(model_key, cur_key);
        ASSERT_EQ(model_ref, cur_ref);
      }
    } else {
      model.ClearKey();
      api.ClearKey();
    }
    if (check_every > 0 && changes >= check_every) {
      changes = 0;
      auto problems = api.Check();
      ASSERT_TRUE(problems.empty()) << problems.front();
    }
  }
  auto problems = api.Check();
  ASSERT_TRUE(problems.empty()) << problems.front();
}

}  // namespace kv::engine::testing
