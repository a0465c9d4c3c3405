// The page desk view serves: its files, built into desk (view/*.html, .css, .js).
#pragma once
#include <span>
#include <string_view>

namespace desk {

struct ViewAsset {
  std::string_view path;  // "/index.html"
  std::string_view type;  // the Content-Type
  std::string_view body;
};

extern const std::span<const ViewAsset> kViewAssets;

}  // namespace desk
