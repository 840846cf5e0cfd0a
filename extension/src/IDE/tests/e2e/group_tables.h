// The fake IDE's tables for a real project group on disk: each project evaluated as the
// IDE evaluates it, per configuration and platform, from its `.dproj`.
//
//   ProjectGroupSpec spec = DescribeGroup("/corpus/spring4d/Packages/Delphi11/Spring4D.groupproj");
//   ide.open_project_group(spec);
#pragma once

#include <string>

#include "fennick/testing/fake_ide.h"

namespace quillstone::testing {

/// The group with every project that has a main source; the active project is the first.
/// A file that cannot be read or parsed fails the calling test.
fennick::testing::ProjectGroupSpec DescribeGroup(const std::string &group_file);

} // namespace quillstone::testing
