#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace torvane::settings {

struct HiveValue {
  std::string name;  // as it was first written; "" is the key's default value
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;

  bool operator==(const HiveValue&) const = default;
};

// The keys and values under one registry root, as a tree whose every operation takes time in
// proportion to the names it is given, however deep or wide the tree, and a few dozen bytes
// per key. Names are found without regard to letter case and keep the case in which they
// were created. The root is a key that always exists; a key's ancestors always exist.
class HiveDocument {
 public:
  explicit HiveDocument(std::string rootName);

  // A key's number, valid for the life of the document.
  using KeyId = std::uint32_t;

  const std::string& rootName() const { return rootName_; }

  bool HasKey(const std::vector<std::string>& path) const;
  // Creates the key and every missing key above it; true when anything was created.
  bool CreateKey(const std::vector<std::string>& path);
  // The subkey of that name, created as needed (the root is key 0).
  KeyId OpenSubkey(KeyId parent, std::string_view name);

  // nullptr when the key or the value does not exist.
  const HiveValue* FindValue(const std::vector<std::string>& path, std::string_view name) const;
  // Replaces the value's type and data, creating the value (and the key) as needed.
  void SetValue(const std::vector<std::string>& path, std::string_view name, std::uint32_t type,
                std::vector<std::uint8_t> data);
  void SetValue(KeyId key, std::string_view name, std::uint32_t type,
                std::vector<std::uint8_t> data);

  // Every key, the root first, each before its subkeys and subkeys in the order they were
  // created: its path below the root, its values in the order they were created, and whether
  // it has subkeys.
  using KeyVisitor = std::function<void(const std::vector<std::string_view>& path,
                                        const std::vector<HiveValue>& values, bool hasSubkeys)>;
  void ForEachKey(const KeyVisitor& visit) const;

  // The same root name, the same keys in the same order, with the same names and values.
  bool operator==(const HiveDocument& other) const;

 private:
  static constexpr KeyId kNone = 0xFFFFFFFF;

  struct Key {
    KeyId parent = kNone;
    std::uint32_t nameStart = 0;  // in names_
    std::uint32_t nameLength = 0;
    KeyId firstSubkey = kNone;
    KeyId lastSubkey = kNone;
    KeyId nextSibling = kNone;
    std::uint32_t subkeyCount = 0;
    std::vector<HiveValue> values;
  };

  std::string_view NameOf(KeyId key) const;
  KeyId FindSubkey(KeyId parent, std::string_view folded, std::uint64_t hash) const;
  KeyId Find(const std::vector<std::string>& path) const;
  // The value's position among the key's values, or none.
  std::size_t FindValueIn(KeyId key, std::string_view folded, std::uint64_t hash) const;

  std::string rootName_;
  std::vector<Key> keys_;
  std::string names_;  // every key's name, one after the other
  // By a hash of the parent and the folded name: the keys and the values (key number and
  // position among its values) that may carry it. Only keys with many subkeys have theirs
  // indexed; the few subkeys of the others are found by going through them.
  std::unordered_multimap<std::uint64_t, KeyId> subkeys_;
  std::unordered_multimap<std::uint64_t, std::uint64_t> values_;
};

}  // namespace torvane::settings
