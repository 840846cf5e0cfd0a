// The fake IDE's tables for a real project group on disk: each project evaluated as the
// IDE evaluates it, per configuration and platform, from its `.dproj`.
//
//   ProjectGroupSpec spec = DescribeGroup(".../Spring4D.groupproj", problems);
//   ide.open_project_group(spec);
#pragma once

#include <string>
#include <vector>

#include "fennick/testing/fake_ide.h"

namespace quillstone::testing {

/// The group with every project that has a main source; the active project is the first.
/// Each project lists its `DCCReference` files (and the form file of a unit with a form) as
/// modules, its personality and, for a package, whether it is runtime only as options.
/// Each file that cannot be read or parsed adds a line to `problems`.
fennick::testing::ProjectGroupSpec DescribeGroup(const std::string &group_file,
                                                 std::vector<std::string> &problems);

} // namespace quillstone::testing
