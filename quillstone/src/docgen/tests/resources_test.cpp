// The resources a build copies, from the images its comments named.
#include "quillstone/docgen/resources.h"

#include <gtest/gtest.h>

namespace quillstone::docgen {
namespace {

using kestrine::analysis::ImageRef;

// The destination identifies a resource: the two pic.png sources both stay because their
// destinations differ, while the repeated resources/pic.png is dropped and its first position
// kept.
TEST(CollectResources, EachDestinationOnceInTheOrderFirstNamed) {
  std::vector<ImageRef> images = {
      {"/p/B/pic.png", "resources/pic.png"},
      {"/p/A/pic.png", "resources/pic-2.png"},
      {"/p/B/pic.png", "resources/pic.png"}, // a second comment naming the same image
      {"/p/A/logo.svg", "resources/logo.svg"},
  };
  EXPECT_EQ(collect_resources(images),
            (std::vector<Resource>{{"/p/B/pic.png", "resources/pic.png"},
                                   {"/p/A/pic.png", "resources/pic-2.png"},
                                   {"/p/A/logo.svg", "resources/logo.svg"}}));
}

// Nothing is copied for an image whose destination is its own source path, nor when either the
// source or the destination is empty.
TEST(CollectResources, AnImageRenderedWithoutAResourcesFolderIsNoResource) {
  std::vector<ImageRef> images = {
      {"/p/a.png", "/p/a.png"}, {"", "resources/x.png"}, {"/p/y.png", ""}};
  EXPECT_TRUE(collect_resources(images).empty());
}

TEST(CollectResources, NoImagesNoResources) { EXPECT_TRUE(collect_resources({}).empty()); }

} // namespace
} // namespace quillstone::docgen
