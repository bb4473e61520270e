#pragma once
// The LightWave objects and scenes packed in the default archives, as the
// game names them ("data\model\ship.lwo").

#include <string>
#include <vector>

// Members ending in .lwo or .lws of every dataNN.qmb in `folder`, in archive
// and member order; empty when there are none.
std::vector<std::string> ShippedModelPaths(const std::string& folder);
// The same for members with any of the given extensions (without the dot).
std::vector<std::string> ShippedMemberPaths(const std::string& folder,
                                            const std::vector<std::string>& extensions);
