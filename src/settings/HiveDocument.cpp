/*
 * Keeps a registry tree in flat arrays: a key is an index into keys_, its name a stretch of
 * names_, and its subkeys a linked list in order of creation. Lookups fold the name, hash it
 * together with the owning key's number and confirm each candidate, since different names may
 * share a hash. Keys and values are only ever added, so the numbers and positions held in the two
 * indexes stay right. Paths are walked from the root one name at a time, by Find for reading and
 * by OpenSubkey for writing.
 */
#include "settings/HiveDocument.h"

#include <utility>

#include "settings/RegistryNames.h"

namespace torvane::settings {

namespace {

constexpr HiveDocument::KeyId kRoot = 0;
constexpr std::size_t kNoValue = static_cast<std::size_t>(-1);
// From this many subkeys on, a key's subkeys are found through the index.
constexpr std::uint32_t kIndexedFrom = 8;

std::uint64_t HashOf(HiveDocument::KeyId owner, std::string_view folded) {
  // FNV-1a over the owner's number and the folded name.
  std::uint64_t hash = 14695981039346656037ull;
  const auto mix = [&](unsigned char byte) {
    hash ^= byte;
    hash *= 1099511628211ull;
  };
  // The owner goes in as exactly four bytes, lowest first, so equal names under different keys
  // normally get different hashes.
  for (int shift = 0; shift < 32; shift += 8) mix(static_cast<unsigned char>(owner >> shift));
  for (const char c : folded) mix(static_cast<unsigned char>(c));
  return hash;
}

}  // namespace

HiveDocument::HiveDocument(std::string rootName) : rootName_(std::move(rootName)) {
  keys_.emplace_back();
}

// The view points into names_ and may dangle once another key is added; that is why keys store
// offsets and not views.
std::string_view HiveDocument::NameOf(KeyId key) const {
  return std::string_view(names_).substr(keys_[key].nameStart, keys_[key].nameLength);
}

HiveDocument::KeyId HiveDocument::FindSubkey(KeyId parent, std::string_view folded,
                                             std::uint64_t hash) const {
  // Below the threshold the subkeys are not in the index yet, so only the list can find them.
  if (keys_[parent].subkeyCount < kIndexedFrom) {
    for (KeyId key = keys_[parent].firstSubkey; key != kNone; key = keys_[key].nextSibling) {
      if (FoldName(NameOf(key)) == folded) return key;
    }
    return kNone;
  }
  const auto [first, last] = subkeys_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    // The index is shared by all parents, so a matching hash proves neither the parent nor the
    // name.
    if (keys_[it->second].parent == parent && FoldName(NameOf(it->second)) == folded) {
      return it->second;
    }
  }
  return kNone;
}

HiveDocument::KeyId HiveDocument::OpenSubkey(KeyId parent, std::string_view name) {
  const std::string folded = FoldName(name);
  const std::uint64_t hash = HashOf(parent, folded);
  if (const KeyId found = FindSubkey(parent, folded, hash); found != kNone) return found;
  const auto key = static_cast<KeyId>(keys_.size());
  Key made;
  made.parent = parent;
  made.nameStart = static_cast<std::uint32_t>(names_.size());
  made.nameLength = static_cast<std::uint32_t>(name.size());
  names_ += name;
  keys_.push_back(std::move(made));
  // Taken only after push_back, which may move the whole array and would leave an earlier
  // reference dangling.
  Key& above = keys_[parent];
  if (above.lastSubkey == kNone) {
    above.firstSubkey = key;
  } else {
    keys_[above.lastSubkey].nextSibling = key;
  }
  above.lastSubkey = key;
  // The eighth subkey brings all eight into the index, itself included as it is already linked;
  // from the ninth on, only the new one is added. FindSubkey switches at the same count, so
  // neither may change alone.
  if (++above.subkeyCount == kIndexedFrom) {
    for (KeyId sibling = above.firstSubkey; sibling != kNone;
         sibling = keys_[sibling].nextSibling) {
      subkeys_.emplace(HashOf(parent, FoldName(NameOf(sibling))), sibling);
    }
  } else if (above.subkeyCount > kIndexedFrom) {
    subkeys_.emplace(hash, key);
  }
  return key;
}

HiveDocument::KeyId HiveDocument::Find(const std::vector<std::string>& path) const {
  KeyId key = kRoot;
  for (const std::string& part : path) {
    const std::string folded = FoldName(part);
    key = FindSubkey(key, folded, HashOf(key, folded));
    if (key == kNone) return kNone;
  }
  return key;
}

bool HiveDocument::HasKey(const std::vector<std::string>& path) const {
  return Find(path) != kNone;
}

bool HiveDocument::CreateKey(const std::vector<std::string>& path) {
  // Keys are never removed, so a larger count means that something was created; an empty path
  // names the root and creates nothing.
  const std::size_t before = keys_.size();
  KeyId key = kRoot;
  for (const std::string& part : path) key = OpenSubkey(key, part);
  return keys_.size() != before;
}

std::size_t HiveDocument::FindValueIn(KeyId key, std::string_view folded,
                                      std::uint64_t hash) const {
  const auto [first, last] = values_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    // An entry holds the key's number in the upper 32 bits and the position in the lower: position
    // 2 of key 3 is 0x0000000300000002.
    if (it->second >> 32 != key) continue;
    const std::size_t position = it->second & 0xFFFFFFFF;
    if (FoldName(keys_[key].values[position].name) == folded) return position;
  }
  return kNoValue;
}

const HiveValue* HiveDocument::FindValue(const std::vector<std::string>& path,
                                         std::string_view name) const {
  const KeyId key = Find(path);
  if (key == kNone) return nullptr;
  const std::string folded = FoldName(name);
  const std::size_t position = FindValueIn(key, folded, HashOf(key, folded));
  // The pointer leads into the key's own vector, so a later change to the document may invalidate
  // it.
  return position == kNoValue ? nullptr : &keys_[key].values[position];
}

void HiveDocument::SetValue(const std::vector<std::string>& path, std::string_view name,
                            std::uint32_t type, std::vector<std::uint8_t> data) {
  KeyId key = kRoot;
  for (const std::string& part : path) key = OpenSubkey(key, part);
  SetValue(key, name, type, std::move(data));
}

void HiveDocument::SetValue(KeyId key, std::string_view name, std::uint32_t type,
                            std::vector<std::uint8_t> data) {
  const std::string folded = FoldName(name);
  const std::uint64_t hash = HashOf(key, folded);
  auto& values = keys_[key].values;
  if (const std::size_t position = FindValueIn(key, folded, hash); position != kNoValue) {
    // The name stays as first written, even when the new one differs in letter case.
    values[position].type = type;
    values[position].data = std::move(data);
    return;
  }
  // The size before push_back is the position that the new value is about to take.
  values_.emplace(hash, std::uint64_t{key} << 32 | values.size());
  values.push_back(HiveValue{std::string(name), type, std::move(data)});
}

void HiveDocument::ForEachKey(const KeyVisitor& visit) const {
  // Depth first without recursion: a key may lie as deep as its file is long.
  std::vector<std::string_view> path;
  KeyId key = kRoot;
  for (;;) {
    visit(path, keys_[key].values, keys_[key].firstSubkey != kNone);
    if (keys_[key].firstSubkey != kNone) {
      key = keys_[key].firstSubkey;
      path.push_back(NameOf(key));
      continue;
    }
    // With no subkeys left to enter, climb to the nearest key that has a next sibling, dropping
    // one name per level. For a root holding A, with A1 below it, and B, the visits are root, A,
    // A\A1, B; from B the climb reaches the root and the walk ends.
    while (key != kRoot && keys_[key].nextSibling == kNone) {
      key = keys_[key].parent;
      path.pop_back();
    }
    if (key == kRoot) return;
    key = keys_[key].nextSibling;
    // A sibling lies at the same depth, so its name replaces the last one.
    path.back() = NameOf(key);
  }
}

// Walks both trees in the same order and compares them key by key; depth and name in that order
// fix the shape of the tree, so full paths need no comparing. Names are compared exactly, letter
// case included, and key numbers play no part.
bool HiveDocument::operator==(const HiveDocument& other) const {
  if (rootName_ != other.rootName_ || keys_.size() != other.keys_.size()) return false;
  struct Entry {
    std::size_t depth;
    std::string_view name;
    const std::vector<HiveValue>* values;
    bool hasSubkeys;
  };
  const auto listing = [](const HiveDocument& document) {
    std::vector<Entry> entries;
    document.ForEachKey([&](const std::vector<std::string_view>& path,
                            const std::vector<HiveValue>& values, bool hasSubkeys) {
      entries.push_back(
          {path.size(), path.empty() ? std::string_view() : path.back(), &values, hasSubkeys});
    });
    return entries;
  };
  const auto mine = listing(*this);
  const auto theirs = listing(other);
  // Each key is visited once and the key counts are equal, so both listings have the same length.
  for (std::size_t i = 0; i < mine.size(); ++i) {
    if (mine[i].depth != theirs[i].depth || mine[i].name != theirs[i].name ||
        *mine[i].values != *theirs[i].values || mine[i].hasSubkeys != theirs[i].hasSubkeys) {
      return false;
    }
  }
  return true;
}

}  // namespace torvane::settings
