// Window places: read from a shown window, kept in an INI section and given back to a new
// window, maximised or not; a damaged size and a widget that is no window.
#include "corvane/components/window_placement.h"

#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace corvane::components {
namespace {

using forms::TFormPlacement;

// One window place to carry through the round trip: the unmaximised rectangle and whether the
// window is maximised on top of it.
struct PlaceCase {
  const char *name;
  QRect normal;
  bool maximized;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
  // messages.
  friend void PrintTo(const PlaceCase &c, std::ostream *os) { *os << c.name; }
};

class WindowPlacementRoundTrip : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(WindowPlacementRoundTrip, ReadKeptInIniAndGivenBack) {
  const PlaceCase &c = GetParam();
  QWidget first;
  first.setGeometry(c.normal);
  if (c.maximized)
    first.showMaximized();
  else
    first.show();
  // Stops the case here if the platform did not apply the state, since the later checks depend on
  // it.
  ASSERT_EQ(first.isMaximized(), c.maximized);

  TFormPlacement place = FromWindow(first);
  // The rectangle is the normal one even while maximised: the second case expects {40, 30, 250,
  // 150, 2}.
  EXPECT_EQ(place, (TFormPlacement{c.normal.x(), c.normal.y(), c.normal.width(), c.normal.height(),
                                   c.maximized ? 2 : 0}));

  // Saving and loading use this same object, so the test never needs a file on disk.
  ini::TMemIniFile ini(QDir::temp().filePath("never-written.ini").toStdString());
  place.SaveToIni(ini, "TfrmPlaced");
  TFormPlacement loaded;
  ASSERT_TRUE(loaded.LoadFromIni(ini, "TfrmPlaced"));

  QWidget second;
  second.setGeometry(10, 10, 120, 90); // the designed place, replaced
  // Applied before the first show, so the maximised state has to survive show().
  ApplyTo(loaded, second);
  second.show();
  EXPECT_EQ(second.isMaximized(), c.maximized);
  // geometry() of a maximised window is the enlarged area, so the restored rectangle is compared
  // through normalGeometry().
  EXPECT_EQ(second.normalGeometry(), c.normal);
  EXPECT_EQ(FromWindow(second), place);
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowPlacementRoundTrip,
                         ::testing::Values(PlaceCase{"Normal", QRect(100, 80, 300, 200), false},
                                           PlaceCase{"Maximized", QRect(40, 30, 250, 150), true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WindowPlacement, ARestoredPlaceUnmaximisesAMaximisedWindow) {
  QWidget window;
  window.setGeometry(10, 10, 200, 100);
  window.showMaximized();
  ASSERT_TRUE(window.isMaximized());
  // The last field, 0, has to clear the maximised state already set, not merely leave it alone.
  ApplyTo(TFormPlacement{50, 60, 320, 240, 0}, window);
  EXPECT_FALSE(window.isMaximized());
  EXPECT_EQ(window.geometry(), QRect(50, 60, 320, 240));
}

TEST(WindowPlacement, ASizeThatIsNotPositiveKeepsTheWindowsSize) {
  QWidget window;
  window.setGeometry(10, 10, 200, 100);
  // Width 0 and height -5 are both refused, yet the position still moves to 30, 40.
  ApplyTo(TFormPlacement{30, 40, 0, -5, 0}, window);
  EXPECT_EQ(window.geometry(), QRect(30, 40, 200, 100));
}

TEST(WindowPlacement, AWidgetThatIsNoWindowHasNoPlace) {
  QWidget window;
  // Having a parent and no window flag makes this an embedded widget; the parent deletes it.
  auto *child = new QWidget(&window);
  child->setGeometry(5, 6, 70, 80);
  EXPECT_EQ(FromWindow(*child), TFormPlacement{});
  // Positive size and state 2 would show up if applied, so the unchanged child proves the call did
  // nothing.
  ApplyTo(TFormPlacement{1, 2, 3, 4, 2}, *child);
  EXPECT_EQ(child->geometry(), QRect(5, 6, 70, 80));
  EXPECT_FALSE(child->windowState().testFlag(Qt::WindowMaximized));
}

} // namespace
} // namespace corvane::components
