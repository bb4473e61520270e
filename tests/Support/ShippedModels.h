#pragma once
// The LightWave objects and scenes packed in the default archives, as the
// game names them ("data\model\ship.lwo").

#include <string>
#include <vector>

// Members ending in .lwo or .lws of every dataNN.qmb in `folder`, in archive
// and member order; empty when there are none.
std::vector<std::string> ShippedModelPaths(const std::string& folder);
