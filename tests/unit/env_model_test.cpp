// The environment list and its index against a plain model of the list's
// rules: entries in ascending signed-byte order of key, a new entry before
// the entries of an equal key, the first entry of a key the one found. Seeded
// random runs of insertions, sets, deletions and lookups, compared after every
// step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "env.h"

namespace
{

using Entry = std::pair<std::string, std::string>;

// Byte by byte as signed chars, the terminator taking part as 0: a byte of
// 128 or more sorts before the end of a shorter key.
int SignedCompare(const std::string &a, const std::string &b)
{
    for (size_t i = 0;; i++) {
        const int ca = i < a.size() ? static_cast<signed char>(a[i]) : 0;
        const int cb = i < b.size() ? static_cast<signed char>(b[i]) : 0;
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

// The rules, read literally: walk from the start.
struct Model {
    std::vector<Entry> entries;

    // Stop at the first entry whose key is not below key.
    void Insert(const std::string &key, const std::string &value)
    {
        size_t i = 0;
        while (i < entries.size() && SignedCompare(key, entries[i].first) > 0)
            i++;
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(i), {key, value});
    }
    // Index of the first entry with key, or -1.
    long Find(const std::string &key) const
    {
        for (size_t i = 0; i < entries.size(); i++)
            if (entries[i].first == key)
                return static_cast<long>(i);
        return -1;
    }
    void Create(const std::string &key, const std::string &value)
    {
        const long at = Find(key);
        if (at >= 0)
            entries[static_cast<size_t>(at)].second = value;
        else
            Insert(key, value);
    }
    int Set(const std::string &key, const std::string &value)
    {
        const long at = Find(key);
        if (at < 0)
            return 1;
        entries[static_cast<size_t>(at)].second = value;
        return 0;
    }
    int Delete(const std::string &key)
    {
        const long at = Find(key);
        if (at < 0)
            return 1;
        entries.erase(entries.begin() + at);
        return 0;
    }
    std::string Get(const std::string &key) const
    {
        const long at = Find(key);
        return at < 0 ? "" : entries[static_cast<size_t>(at)].second;
    }
};

char *Dup(const std::string &s)
{
    char *out = static_cast<char *>(malloc(s.size() + 1));
    memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

t_env *NewEntry(const std::string &key, const std::string &value)
{
    t_env *entry = static_cast<t_env *>(calloc(1, sizeof(t_env)));
    entry->key = Dup(key);
    entry->value = Dup(value);
    return entry;
}

// The first entry of key in the list's own order, as a walk finds it.
const t_env *WalkFind(t_list **head, const std::string &key)
{
    for (const t_list *node = *head; node->next != nullptr; node = node->next) {
        const t_env *entry = static_cast<const t_env *>(node->content);
        if (key == entry->key)
            return entry;
    }
    return nullptr;
}

// The list holds the model's entries in its order, then the end node alone.
::testing::AssertionResult SameAsModel(t_list **head, const Model &model)
{
    const t_list *node = *head;
    for (size_t i = 0; i < model.entries.size(); i++, node = node->next) {
        if (node == nullptr || node->next == nullptr)
            return ::testing::AssertionFailure()
                   << "list ends after " << i << " of " << model.entries.size() << " entries";
        const t_env *entry = static_cast<const t_env *>(node->content);
        if (entry == nullptr)
            return ::testing::AssertionFailure() << "node " << i << " holds no entry";
        if (strcmp(model.entries[i].first.c_str(), entry->key) != 0 ||
            strcmp(model.entries[i].second.c_str(), entry->value) != 0)
            return ::testing::AssertionFailure()
                   << "entry " << i << ": [" << entry->key << "=" << entry->value << "], model ["
                   << model.entries[i].first << "=" << model.entries[i].second << "]";
    }
    if (node == nullptr || node->next != nullptr || node->content != nullptr)
        return ::testing::AssertionFailure()
               << "more nodes than the model's " << model.entries.size() << " entries and the end";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameTable(t_list **head, const Model &model)
{
    char **tab = env_to_strs(head);
    if (tab == nullptr)
        return ::testing::AssertionFailure() << "no table";
    size_t i = 0;
    for (; tab[i] != nullptr && i < model.entries.size(); i++)
        if (model.entries[i].first + "=" + model.entries[i].second != tab[i])
            break;
    const bool same = i == model.entries.size() && tab[i] == nullptr;
    ox_freer_tab(tab);
    if (!same)
        return ::testing::AssertionFailure() << "table differs from slot " << i;
    return ::testing::AssertionSuccess();
}

// One kind of run: the bytes keys are made of, their longest length, and the
// size the list grows to before it is emptied again.
struct Config {
    unsigned seed;
    std::string alphabet;
    size_t max_len;
    size_t grow_to;
    int rounds; // grow, then shrink, this many times
    // The process environment's order: as drawn, sorted by key (as a shell
    // often hands it on), or in sorted runs with a few keys out of place.
    enum class Order { kDrawn, kSorted, kRuns } order = Order::kDrawn;
    int strings = 200;
};

constexpr long kMaxPhase = 50000;

class RandomRun
{
  public:
    explicit RandomRun(const Config &config) : config_(config), rng_(config.seed) {}

    std::string RandomKey()
    {
        std::uniform_int_distribution<size_t> len(0, config_.max_len);
        std::uniform_int_distribution<size_t> byte(0, config_.alphabet.size() - 1);
        std::string key;
        for (size_t n = len(rng_); n > 0; n--)
            key += config_.alphabet[byte(rng_)];
        return key;
    }

    // Half the time a key in the list, or one that shares its start.
    std::string Key()
    {
        const int pick = Percent();
        if (model_.entries.empty() || pick < 50)
            return RandomKey();
        std::uniform_int_distribution<size_t> at(0, model_.entries.size() - 1);
        std::string key = model_.entries[at(rng_)].first;
        if (pick < 60 && !key.empty())
            key.pop_back();
        else if (pick < 70)
            key += RandomKey().substr(0, 1);
        return key;
    }

    std::string Value()
    {
        return "v" + std::to_string(serial_++);
    }

    int Percent()
    {
        return std::uniform_int_distribution<int>(0, 99)(rng_);
    }

    // One random change; growing decides which kinds prevail.
    void Step(t_list **head, bool growing)
    {
        // Shares in per cent: insertions (three ways), sets, deletions, then
        // deletions of every entry of a key.
        const int inserts = growing ? 70 : 15;
        const int sets = inserts + 10;
        const int deletes = sets + (growing ? 14 : 60);
        const int kind = Percent();
        const std::string key = Key();
        const std::string value = Value();
        if (kind < inserts / 3) {
            SCOPED_TRACE("add_sort");
            model_.Insert(key, value);
            add_sort(head, NewEntry(key, value));
        } else if (kind < inserts * 2 / 3) {
            SCOPED_TRACE("create_value_by_key");
            model_.Create(key, value);
            ASSERT_EQ(create_value_by_key(Dup(key), Dup(value), head), 0);
        } else if (kind < inserts) {
            SCOPED_TRACE("create_value_by_key_dup");
            model_.Create(key, value);
            ASSERT_EQ(create_value_by_key_dup(key.c_str(), value.c_str(), head), 0);
        } else if (kind < sets) {
            SCOPED_TRACE("set_value_by_key");
            char *copy = Dup(value);
            const int expected = model_.Set(key, value);
            ASSERT_EQ(set_value_by_key(key.c_str(), copy, head), expected);
            if (expected != 0)
                free(copy);
        } else if (kind < deletes) {
            SCOPED_TRACE("delete_by_key");
            const int expected = model_.Delete(key);
            ASSERT_EQ(delete_by_key(key.c_str(), head), expected);
        } else {
            SCOPED_TRACE("delete_by_key until 1");
            while (model_.Delete(key) == 0)
                ASSERT_EQ(delete_by_key(key.c_str(), head), 0);
            ASSERT_EQ(delete_by_key(key.c_str(), head), 1);
        }
        SCOPED_TRACE("key [" + key + "]");
        ASSERT_TRUE(SameAsModel(head, model_));
        for (int i = 0; i < 4; i++)
            Lookup(head, i == 0 ? key : Key());
    }

    // The index finds what the model and a walk over the list find: the
    // same entry, not only the same text.
    void Lookup(t_list **head, const std::string &key)
    {
        SCOPED_TRACE("lookup [" + key + "]");
        const char *found = get_value_by_key(key.c_str(), head);
        ASSERT_EQ(found, model_.Get(key));
        const t_env *walked = WalkFind(head, key);
        if (walked != nullptr) {
            ASSERT_EQ(found, walked->value);
        }
    }

    void Go()
    {
        // The process environment first: duplicates, strings without '='.
        struct Item {
            std::string key;
            std::optional<std::string> value; // none: a string without '='
        };
        std::vector<Item> items;
        for (int i = 0; i < config_.strings; i++) {
            const std::string key = Percent() < 30 && !items.empty() ? Key() : RandomKey();
            if (Percent() < 5) {
                items.push_back({key, std::nullopt});
                continue;
            }
            items.push_back({key, Value() + (Percent() < 10 ? "=x" : "")});
        }
        // The shell's order: bytes compared as signed, as the list keeps them.
        const auto below = [](const Item &a, const Item &b) {
            return std::lexicographical_compare(
                a.key.begin(), a.key.end(), b.key.begin(), b.key.end(), [](char x, char y) {
                    return static_cast<signed char>(x) < static_cast<signed char>(y);
                });
        };
        if (config_.order != Config::Order::kDrawn)
            std::stable_sort(items.begin(), items.end(), below);
        if (config_.order == Config::Order::kRuns)
            for (size_t i = 0; i + 1 < items.size(); i += 1 + rng_() % 50)
                std::swap(items[i], items[rng_() % items.size()]);
        std::vector<std::string> strings;
        for (const Item &item : items) {
            strings.push_back(item.value ? item.key + "=" + *item.value : item.key);
            if (item.value)
                model_.Insert(item.key, *item.value);
        }
        std::vector<char *> table;
        for (std::string &s : strings)
            table.push_back(s.data());
        table.push_back(nullptr);
        t_list **head = init_env(table.data());
        ASSERT_NE(head, nullptr);
        ASSERT_TRUE(SameAsModel(head, model_));

        long steps = 0;
        size_t largest = 0;
        for (int round = 0; round < config_.rounds && !HasFailure(); round++) {
            for (bool growing : {true, false}) {
                // Bounded, should the shares never reach the size.
                for (long n = 0;
                     n < kMaxPhase && !HasFailure() &&
                     (growing ? model_.entries.size() < config_.grow_to : !model_.entries.empty());
                     n++) {
                    SCOPED_TRACE("step " + std::to_string(steps));
                    Step(head, growing);
                    if (++steps % 500 == 0) {
                        EXPECT_TRUE(SameTable(head, model_));
                    }
                    largest = std::max(largest, model_.entries.size());
                }
            }
        }
        EXPECT_TRUE(SameTable(head, model_));
        ox_lstclear(head, env_del);
        free(head);
        EXPECT_GE(largest, config_.grow_to);
    }

    static bool HasFailure()
    {
        return ::testing::Test::HasFailure();
    }

  private:
    Config config_;
    std::mt19937 rng_;
    Model model_;
    long serial_ = 0;
};

TEST(EnvListModel, RandomRunsMatchTheWalk)
{
    const std::string ascii_and_high = std::string("ABZ_a1") + "\x80\xE9\xFF";
    const std::vector<Config> configs = {
        // Many keys sharing starts, a few thousand entries.
        {20240501u, ascii_and_high, 4, 2500, 1},
        // Few keys: duplicates and the empty key come often.
        {7u, std::string("A_") + "\xE9", 2, 60, 15},
        // Longer keys, several times up and down.
        {99u, ascii_and_high, 8, 600, 3},
        // Started with a sorted environment, and one sorted but for a few keys: the import
        // goes on from the previous key's place.
        {31u, ascii_and_high, 4, 400, 1, Config::Order::kSorted, 3000},
        {32u, std::string("A_") + "\xE9", 2, 60, 2, Config::Order::kSorted, 300},
        {33u, ascii_and_high, 6, 400, 1, Config::Order::kRuns, 3000},
        // Keys past eight bytes from two letters, one of them high: many agree on their first
        // eight bytes, which a search weighs as one number, and are told apart after them.
        {41u, std::string("A") + "\xE9", 12, 800, 2},
        {42u, std::string("A") + "\xE9", 12, 400, 1, Config::Order::kRuns, 2000},
    };
    for (const Config &config : configs) {
        SCOPED_TRACE("seed " + std::to_string(config.seed));
        RandomRun(config).Go();
        if (HasFailure())
            break;
    }
}

} // namespace
