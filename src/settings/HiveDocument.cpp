#include "settings/HiveDocument.h"

#include <utility>

#include "settings/RegistryNames.h"

namespace torvane::settings {

namespace {

std::string IndexKey(const std::vector<std::string>& path, std::size_t depth) {
  std::string joined;
  for (std::size_t i = 0; i < depth; ++i) {
    if (i != 0) joined += '\\';
    joined += path[i];
  }
  return FoldName(joined);
}

}  // namespace

HiveDocument::HiveDocument(std::string rootName) : rootName_(std::move(rootName)) {
  keys_.push_back(HiveKey{});
  index_.emplace(std::string(), 0);
}

const HiveKey* HiveDocument::Find(const std::vector<std::string>& path) const {
  const auto found = index_.find(IndexKey(path, path.size()));
  return found == index_.end() ? nullptr : &keys_[found->second];
}

bool HiveDocument::HasKey(const std::vector<std::string>& path) const {
  return Find(path) != nullptr;
}

bool HiveDocument::CreateKey(const std::vector<std::string>& path) {
  bool created = false;
  for (std::size_t depth = 1; depth <= path.size(); ++depth) {
    auto [position, inserted] = index_.emplace(IndexKey(path, depth), keys_.size());
    if (!inserted) continue;
    keys_.push_back(HiveKey{
        std::vector<std::string>(path.begin(), path.begin() + static_cast<long>(depth)), {}});
    created = true;
  }
  return created;
}

const HiveValue* HiveDocument::FindValue(const std::vector<std::string>& path,
                                         std::string_view name) const {
  const HiveKey* key = Find(path);
  if (key == nullptr) return nullptr;
  const std::string folded = FoldName(name);
  for (const HiveValue& value : key->values) {
    if (FoldName(value.name) == folded) return &value;
  }
  return nullptr;
}

void HiveDocument::SetValue(const std::vector<std::string>& path, std::string_view name,
                            std::uint32_t type, std::vector<std::uint8_t> data) {
  CreateKey(path);
  HiveKey& key = keys_[index_.at(IndexKey(path, path.size()))];
  const std::string folded = FoldName(name);
  for (HiveValue& value : key.values) {
    if (FoldName(value.name) == folded) {
      value.type = type;
      value.data = std::move(data);
      return;
    }
  }
  key.values.push_back(HiveValue{std::string(name), type, std::move(data)});
}

}  // namespace torvane::settings
