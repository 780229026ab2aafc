// Environment list: order, lookups, changes and the shape of the list.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "env.h"

namespace
{

using Strings = std::vector<std::string>;

// Builds the list from texts as the process environment would hand them.
t_list **MakeEnv(const Strings &strings)
{
    // The table only borrows the texts and is gone on return, as is a temporary strings argument,
    // so the list has to hold copies of its own.
    std::vector<char *> table;
    for (const std::string &s : strings)
        table.push_back(const_cast<char *>(s.c_str()));
    // The null pointer ends the table. With no strings it is the sole element, which is a
    // different input from passing no table at all.
    table.push_back(nullptr);
    return init_env(table.data());
}

// The head cell is an allocation apart from the nodes, so it is freed last, once the nodes have
// been cleared through it.
void FreeEnv(t_list **head)
{
    ox_lstclear(head, env_del);
    free(head);
}

// Turns the list back into "key=value" texts in list order, so a test can compare order, keys and
// values in one step. The texts are copied before the table is freed.
Strings Entries(t_list **head)
{
    Strings out;
    char **tab = env_to_strs(head);
    for (size_t i = 0; tab[i] != nullptr; i++)
        out.push_back(tab[i]);
    ox_freer_tab(tab);
    return out;
}

// Every node but the last holds an entry; the last holds none.
void ExpectShape(t_list **head, size_t entries)
{
    size_t count = 0;
    t_list *node = *head;
    // An empty list still has its end node, so the head cell never points at null. A failed ASSERT
    // leaves just this helper, and the calling test goes on.
    ASSERT_NE(node, nullptr);
    // Stops on the last node instead of running past it, so that node can be checked below. For a
    // list holding A=1 the loop runs once and count is 1.
    for (; node->next != nullptr; node = node->next) {
        EXPECT_NE(node->content, nullptr) << "node " << count;
        count++;
    }
    EXPECT_EQ(node->content, nullptr) << "end node holds an entry";
    EXPECT_EQ(count, entries);
}

std::vector<t_list *> Nodes(t_list **head)
{
    // The end node is included: three entries give four pointers, and the last index is the end
    // node.
    std::vector<t_list *> out;
    for (t_list *node = *head; node != nullptr; node = node->next)
        out.push_back(node);
    return out;
}

// Key and value are heap copies because add_sort hands the entry to the list, which later releases
// it through env_del.
t_env *NewEntry(const char *key, const char *value)
{
    t_env *entry = static_cast<t_env *>(calloc(1, sizeof(t_env)));
    entry->key = strdup(key);
    entry->value = strdup(value);
    return entry;
}

// Keys compare byte by byte as signed char: Z (90) comes before _ (95) and a (97). The byte E9
// reads as 233 - 256 = -23, below even the 0 that ends a key.
TEST(EnvList, BuildsSortedByKeyWithSignedBytes)
{
    struct Row {
        Strings env;
        Strings expected;
    };
    // Equal keys come out latest first, so X=1, X=2, X=3 becomes X=3, X=2, X=1. A text without an
    // equal sign makes no entry, and neither does an empty one, while "=x" makes an entry with an
    // empty key.
    const std::vector<Row> rows = {
        {{}, {}},
        {{"B=2", "A=1", "C=3"}, {"A=1", "B=2", "C=3"}},
        {{"a=1", "Z=2"}, {"Z=2", "a=1"}},
        {{"A_B=1", "AB=2"}, {"AB=2", "A_B=1"}},
        {{"ABC=1", "AB=2"}, {"AB=2", "ABC=1"}},
        {{"_=1", "a=2", "Z=3"}, {"Z=3", "_=1", "a=2"}},
        // bytes of 128 or more read as negative: before ASCII, before the
        // empty key, and a longer key before its own prefix
        {{"A=1", "=3", "\xE9=2", "A\xE9=4"}, {"\xE9=2", "=3", "A\xE9=4", "A=1"}},
        {{"X=1", "X=2"}, {"X=2", "X=1"}},
        {{"X=1", "Y=0", "X=2", "X=3"}, {"X=3", "X=2", "X=1", "Y=0"}},
        {{"A=b=c"}, {"A=b=c"}},
        {{"A="}, {"A="}},
        {{"=x"}, {"=x"}},
        {{"NOEQUAL", "B=1", "", "A=2"}, {"A=2", "B=1"}},
    };
    for (const Row &row : rows) {
        // Brackets around each text keep an empty one visible in the failure message.
        std::string trace;
        for (const std::string &s : row.env)
            trace += "[" + s + "]";
        SCOPED_TRACE("env " + trace);
        t_list **head = MakeEnv(row.env);
        ASSERT_NE(head, nullptr);
        ExpectShape(head, row.expected.size());
        EXPECT_EQ(Entries(head), row.expected);
        FreeEnv(head);
    }
}

// A missing table is valid input and gives the same shape as an empty one: a head cell and the end
// node.
TEST(EnvList, NullTableGivesEmptyList)
{
    t_list **head = init_env(nullptr);
    ASSERT_NE(head, nullptr);
    ExpectShape(head, 0);
    FreeEnv(head);
}

TEST(EnvList, SplitsAtFirstEqualSign)
{
    struct Row {
        const char *str;
        const char *key;
        const char *value;
        int index;
    };
    // For "A=b=c" the index is 1: the key is the one byte before it and the value is all that
    // follows, later equal signs included. For "==" the key is empty and the value is "=".
    const std::vector<Row> rows = {
        {"A=b=c", "A", "b=c", 1}, {"A=", "A", "", 1},
        {"=x", "", "x", 0},       {"PATH=/bin:/usr/bin", "PATH", "/bin:/usr/bin", 4},
        {"==", "", "=", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.str);
        // Both calls return strings the caller owns, hence the two frees below.
        char *key = get_key(row.str);
        char *value = get_value(row.str);
        EXPECT_STREQ(key, row.key);
        EXPECT_STREQ(value, row.value);
        EXPECT_EQ(get_index(row.str, '='), row.index);
        free(key);
        free(value);
    }
    // Without an equal sign the result is -1, which stays apart from 0, an equal sign in first
    // place.
    EXPECT_EQ(get_index("abc", '='), -1);
    EXPECT_EQ(get_index("", '='), -1);
}

// Each node and the entry it holds, in list order.
std::vector<std::pair<t_list *, void *>> Held(t_list **head)
{
    // Pairing addresses shows an entry that moved to another node, which a comparison of the texts
    // alone would miss.
    std::vector<std::pair<t_list *, void *>> out;
    for (t_list *node : Nodes(head))
        out.emplace_back(node, node->content);
    return out;
}

// after is before with one new node linked in at place, holding key; every
// other node keeps its entry.
void ExpectLinkedIn(const std::vector<std::pair<t_list *, void *>> &before, t_list **head,
                    size_t place, const char *key)
{
    std::vector<std::pair<t_list *, void *>> after = Held(head);
    // Both snapshots count the end node, so one insertion makes the size grow by exactly one.
    ASSERT_EQ(after.size(), before.size() + 1);
    ASSERT_LT(place, before.size()) << "a new node goes before the end node";
    const auto [node, content] = after[place];
    ASSERT_NE(content, nullptr);
    EXPECT_STREQ(static_cast<t_env *>(content)->key, key);
    // Appending a node and shifting the entries along would give the same texts in the same order,
    // so the address itself has to be new.
    for (const auto &[old, old_content] : before)
        EXPECT_NE(node, old) << "not a new node";
    // With the new pair taken out, the rest must equal the old snapshot, which proves both the
    // order and the entry of each old node.
    after.erase(after.begin() + static_cast<std::ptrdiff_t>(place));
    EXPECT_EQ(after, before);
}

TEST(EnvList, InsertionLinksANewNodeAtItsPlace)
{
    t_list **head = MakeEnv({"B=2", "D=4"});
    ASSERT_NE(head, nullptr);

    // Last: in front of the end node, which stays last.
    std::vector<std::pair<t_list *, void *>> before = Held(head);
    // The old nodes are B, D and the end node, so E belongs at index 2 and the end node moves to
    // 3.
    add_sort(head, NewEntry("E", "5"));
    ExpectLinkedIn(before, head, 2, "E");

    // First: the head cell takes the new node.
    before = Held(head);
    add_sort(head, NewEntry("A", "1"));
    ExpectLinkedIn(before, head, 0, "A");
    // The first node can change on insertion, so callers have to keep the head cell and not the
    // node it points at.
    EXPECT_EQ((*head)->next, before.front().first);
    EXPECT_EQ(Entries(head), (Strings{"A=1", "B=2", "D=4", "E=5"}));

    // Middle and equal keys: the newcomer stands before the existing one.
    before = Held(head);
    add_sort(head, NewEntry("C", "3"));
    ExpectLinkedIn(before, head, 2, "C");
    before = Held(head);
    add_sort(head, NewEntry("B", "new"));
    ExpectLinkedIn(before, head, 1, "B");
    EXPECT_EQ(Entries(head), (Strings{"A=1", "B=new", "B=2", "C=3", "D=4", "E=5"}));
    ExpectShape(head, 6);
    // The lookup takes the first match from the front, so the newer B hides the older one that is
    // still in the list.
    EXPECT_STREQ(get_value_by_key("B", head), "new");
    FreeEnv(head);
}

TEST(EnvList, InsertionIntoEmptyList)
{
    t_list **head = MakeEnv({});
    ASSERT_NE(head, nullptr);
    // The snapshot holds just the end node, which leaves 0 as the one valid place.
    const std::vector<std::pair<t_list *, void *>> before = Held(head);
    add_sort(head, NewEntry("K", "v"));
    ExpectLinkedIn(before, head, 0, "K");
    ExpectShape(head, 1);
    EXPECT_EQ(Entries(head), (Strings{"K=v"}));
    FreeEnv(head);
}

TEST(EnvList, GetAndSetByKey)
{
    t_list **head = MakeEnv({"HOME=/home/u", "USER=bob", "X=1", "X=2", "EMPTY="});
    ASSERT_NE(head, nullptr);
    struct Row {
        const char *key;
        const char *value;
        bool found; // find_value_by_key tells an absent key from an empty value
    };
    // HOM and HOMEE check that whole keys are compared, not prefixes. For an absent key
    // get_value_by_key gives an empty string and find_value_by_key gives null.
    const std::vector<Row> reads = {
        {"HOME", "/home/u", true}, {"USER", "bob", true}, {"X", "2", true},   {"EMPTY", "", true},
        {"NOPE", "", false},       {"", "", false},       {"HOM", "", false}, {"HOMEE", "", false},
    };
    for (const Row &row : reads) {
        SCOPED_TRACE(row.key);
        EXPECT_STREQ(get_value_by_key(row.key, head), row.value);
        const char *found = find_value_by_key(row.key, head);
        if (row.found)
            EXPECT_STREQ(found, row.value);
        else
            EXPECT_EQ(found, nullptr);
    }

    // The entry keeps its key string and its place.
    const std::vector<t_list *> nodes = Nodes(head);
    // Sorted, the nodes are EMPTY, HOME, USER, X, X and the end node, so USER is at index 2.
    t_env *user = static_cast<t_env *>(nodes[2]->content);
    const char *user_key = user->key;
    // On success the list takes over the allocated value, so the test does not free it.
    EXPECT_EQ(set_value_by_key("USER", strdup("alice"), head), 0);
    EXPECT_EQ(nodes[2]->content, user);
    EXPECT_EQ(user->key, user_key);
    EXPECT_STREQ(get_value_by_key("USER", head), "alice");

    // Absent key: 1, and the value stays the caller's.
    char *value = strdup("v");
    EXPECT_EQ(set_value_by_key("NOPE", value, head), 1);
    free(value);
    EXPECT_EQ(Entries(head), (Strings{"EMPTY=", "HOME=/home/u", "USER=alice", "X=2", "X=1"}));
    FreeEnv(head);
}

TEST(EnvList, CreateSetsOrInserts)
{
    t_list **head = MakeEnv({"B=2"});
    ASSERT_NE(head, nullptr);
    // Key and value are both handed over here. B exists already, so its value is replaced and no
    // second B appears.
    EXPECT_EQ(create_value_by_key(strdup("B"), strdup("two"), head), 0);
    EXPECT_EQ(create_value_by_key(strdup("A"), strdup("1"), head), 0);
    EXPECT_EQ(create_value_by_key(strdup("C"), strdup(""), head), 0);

    const std::string key = "D";
    const std::string value = "4";
    // The _dup form makes its own copies, so it accepts literals and the buffers of const strings.
    EXPECT_EQ(create_value_by_key_dup(key.c_str(), value.c_str(), head), 0);
    EXPECT_EQ(create_value_by_key_dup("A", "one", head), 0);
    EXPECT_EQ(create_value_by_key_dup("", "empty key", head), 0);
    EXPECT_EQ(key, "D");
    // The list starts with B; A, C, D and the empty key are added, and the other two calls set
    // existing entries: 1 + 4 = 5.
    ExpectShape(head, 5);
    EXPECT_EQ(Entries(head), (Strings{"=empty key", "A=one", "B=two", "C=", "D=4"}));
    FreeEnv(head);
}

TEST(EnvList, DeleteByKey)
{
    struct Row {
        Strings env;
        const char *key;
        int result;
        Strings expected;
    };
    // The result is 0 when an entry was removed and 1 when none matched. Of equal keys just the
    // first goes, so X=1 remains. An empty key is an ordinary key and matches only an entry that
    // has one.
    const std::vector<Row> rows = {
        {{}, "X", 1, {}},
        {{"A=1", "B=2", "C=3"}, "A", 0, {"B=2", "C=3"}},
        {{"A=1", "B=2", "C=3"}, "B", 0, {"A=1", "C=3"}},
        {{"A=1", "B=2", "C=3"}, "C", 0, {"A=1", "B=2"}},
        {{"A=1", "B=2", "C=3"}, "D", 1, {"A=1", "B=2", "C=3"}},
        {{"A=1", "B=2", "C=3"}, "", 1, {"A=1", "B=2", "C=3"}},
        {{"A=1"}, "A", 0, {}},
        {{"X=1", "X=2"}, "X", 0, {"X=1"}},
        {{"=e", "A=1"}, "", 0, {"A=1"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string("delete [") + row.key + "]");
        t_list **head = MakeEnv(row.env);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(delete_by_key(row.key, head), row.result);
        ExpectShape(head, row.expected.size());
        EXPECT_EQ(Entries(head), row.expected);
        FreeEnv(head);
    }
}

TEST(EnvList, DeleteRelinksAroundTheNode)
{
    t_list **head = MakeEnv({"A=1", "B=2", "C=3"});
    ASSERT_NE(head, nullptr);
    // Indices 0 to 2 are A, B and C, and 3 is the end node. The checks below use only nodes that
    // are still linked at that point.
    std::vector<t_list *> nodes = Nodes(head);

    EXPECT_EQ(delete_by_key("A", head), 0);
    EXPECT_EQ(*head, nodes[1]);
    EXPECT_EQ(delete_by_key("C", head), 0);
    EXPECT_EQ(nodes[1]->next, nodes[3]);
    EXPECT_EQ(delete_by_key("B", head), 0);
    EXPECT_EQ(*head, nodes[3]);
    EXPECT_EQ(delete_by_key("B", head), 1);
    ExpectShape(head, 0);
    FreeEnv(head);
}

// Deleting removes the entry the lookup would find, which uncovers the older one behind it.
TEST(EnvList, DuplicatesFoundLatestFirst)
{
    t_list **head = MakeEnv({"X=1", "X=2"});
    ASSERT_NE(head, nullptr);
    EXPECT_STREQ(get_value_by_key("X", head), "2");
    EXPECT_EQ(delete_by_key("X", head), 0);
    EXPECT_STREQ(get_value_by_key("X", head), "1");
    FreeEnv(head);
}

TEST(EnvList, PossibleKey)
{
    struct Row {
        const char *key;
        int expected;
    };
    // A letter or underscore may come first and digits only after that. The empty key passes, and
    // bytes above 127 are refused.
    const std::vector<Row> rows = {
        {"", 1},    {"_x", 1},  {"A1_", 1}, {"_", 1},     {"a", 1},    {"1A", 0}, {"0", 0},
        {"A-B", 0}, {"A=B", 0}, {"A B", 0}, {"A\xE9", 0}, {"\xE9", 0}, {"A$", 0}, {"A9", 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string("key [") + row.key + "]");
        EXPECT_EQ(possible_key(row.key), row.expected);
    }
}

TEST(EnvList, SwapsPointers)
{
    int x = 0, y = 0, z = 0;
    void *a = &x, *b = &y, *c = &z;
    // The three values rotate: a takes from b, b from c, and c gets the old a. The swap below then
    // exchanges the first two, y and z.
    swap_env_3(&a, &b, &c);
    EXPECT_EQ(a, &y);
    EXPECT_EQ(b, &z);
    EXPECT_EQ(c, &x);
    swap_env(&a, &b);
    EXPECT_EQ(a, &z);
    EXPECT_EQ(b, &y);
}

} // namespace
