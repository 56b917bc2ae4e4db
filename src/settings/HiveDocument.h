#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::settings {

struct HiveValue {
  std::string name;  // as it was first written; "" is the key's default value
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;

  bool operator==(const HiveValue&) const = default;
};

struct HiveKey {
  std::vector<std::string> path;  // components below the root, as first created
  std::vector<HiveValue> values;

  bool operator==(const HiveKey&) const = default;
};

// The keys and values under one registry root. Names are found without regard to letter case
// and keep the case in which they were created. A key's ancestors always exist and come
// before it; the root itself is the first key and always exists.
class HiveDocument {
 public:
  explicit HiveDocument(std::string rootName);

  const std::string& rootName() const { return rootName_; }
  const std::vector<HiveKey>& keys() const { return keys_; }

  bool HasKey(const std::vector<std::string>& path) const;
  // Creates the key and every missing key above it; true when anything was created.
  bool CreateKey(const std::vector<std::string>& path);

  // nullptr when the key or the value does not exist.
  const HiveValue* FindValue(const std::vector<std::string>& path, std::string_view name) const;
  // Replaces the value's type and data, creating the value (and the key) as needed.
  void SetValue(const std::vector<std::string>& path, std::string_view name, std::uint32_t type,
                std::vector<std::uint8_t> data);

  bool operator==(const HiveDocument& other) const {
    return rootName_ == other.rootName_ && keys_ == other.keys_;
  }

 private:
  const HiveKey* Find(const std::vector<std::string>& path) const;

  std::string rootName_;
  std::vector<HiveKey> keys_;
  std::map<std::string, std::size_t> index_;  // folded path -> position in keys_
};

}  // namespace torvane::settings
