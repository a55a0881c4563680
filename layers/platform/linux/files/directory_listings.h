// Listings of host directories kept between path lookups, for names spelled
// in another letter case than on disk. A listing is used again only while
// the directory's change times are those it was taken under, and only when
// they lay well before the listing began: a change within the same timestamp
// tick as the listing could otherwise go unseen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace taviron::platform {

class DirectoryListings {
 public:
  DirectoryListings();
  ~DirectoryListings();
  DirectoryListings(const DirectoryListings&) = delete;
  DirectoryListings& operator=(const DirectoryListings&) = delete;

  // The first name in byte order of `directory` that equals `component`
  // ignoring ASCII letter case; empty when there is none or the directory
  // cannot be listed.
  std::string FirstSpelling(const std::string& directory, std::string_view component);

 private:
  struct Listing;
  std::vector<Listing> kept_;
  std::size_t nextSlot_ = 0;
};

}  // namespace taviron::platform
