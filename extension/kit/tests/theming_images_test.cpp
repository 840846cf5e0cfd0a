// Theming and images on the fake IDE: the light rule, forms themed again on a theme change
// while they live, icons by name with their window lists at the window's density, and
// the known icon tables.
#include <gtest/gtest.h>

#include "fennick/known_images.h"
#include "fennick/testing/fake_ide.h"
#include "fennick/theming.h"

namespace fennick {
namespace {

using host::Graphic;
using host::Rgb;
using language_server_protocol::TSymbolKind;

// Checks theming, the image service and the known icon tables against a fake IDE that records the
// forms it themed and supplies a theme, file type icons and pictures. Services are created after
// the fake IDE exists, then driven by registering forms or icons and by changing the theme.
// Pictures carry a one-byte tag, so a test can tell which one came back. The last test is
// separate: it checks how a program start with its own environment becomes an argument list.
TEST(Theming, ALightThemeHasABrightWindowColour) {
  // The sums beside the rows are 3 * red + 4 * green + blue, and a colour is light from 1024 up.
  // {127, 128, 128} gives 381 + 512 + 128 = 1021 and is dark, while one more step of red reaches
  // 1024.
  struct Case {
    Rgb color;
    bool light;
  } cases[] = {
      {{255, 255, 255}, true},  // 2040
      {{45, 45, 48}, false},    // 363
      {{0, 255, 0}, false},     // 1020
      {{4, 255, 0}, true},      // 1032: the red weighs three
      {{128, 128, 128}, true},  // 1024: the boundary is light
      {{127, 128, 128}, false}, // 1021
      {{146, 146, 146}, true},  // 1168
      {{0, 0, 255}, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(theming::IsLightColor(c.color), c.light)
        << int(c.color.red) << "," << int(c.color.green) << "," << int(c.color.blue);
}

// Stands for either kind of form: with own true it says it themed itself and the IDE is not asked
// to theme it, with own false it is left to the IDE. NativeForm returns the object's address, so
// themed_forms can be compared with plain pointers.
class Form final : public theming::IThemedForm {
public:
  explicit Form(bool own) : own_(own) {}
  void *NativeForm() override { return this; }
  bool ApplyOwnTheme(theming::IThemingService &) override {
    // Counts before answering, so the number shows how often the form was asked, whatever it
    // returns.
    ++own_themes;
    return own_;
  }
  int own_themes = 0;

private:
  bool own_;
};

TEST(Theming, ThemesRegisteredFormsAgainOnAChangeWhileTheyLive) {
  testing::FakeIde ide;
  auto service = theming::CreateThemingService();
  EXPECT_EQ(service->ThemeName(), "Light");
  EXPECT_TRUE(service->IsLightTheme());
  auto plain = std::make_shared<Form>(false), own = std::make_shared<Form>(true);
  service->RegisterForm(plain);
  service->RegisterForm(own);
  service->RegisterForm(plain); // once only
  // Registration themes a form at once. The form that themes itself is missing from the list, and
  // the second registration of plain added no entry.
  EXPECT_EQ(ide.themed_forms, (std::vector<void *>{plain.get()}));
  EXPECT_EQ(own->own_themes, 1);

  std::vector<std::string> heard;
  auto first = service->OnChanged(
      [&](theming::IThemingService &s) { heard.push_back("1 " + s.ThemeName()); });
  auto second = service->OnChanged([&](theming::IThemingService &) { heard.push_back("2"); });
  ide.change_theme("Dark", {45, 45, 48});
  EXPECT_EQ(heard, (std::vector<std::string>{"1 Dark", "2"}));
  EXPECT_FALSE(service->IsLightTheme());
  EXPECT_EQ(ide.themed_forms, (std::vector<void *>{plain.get(), plain.get()}));
  EXPECT_EQ(own->own_themes, 2);

  // Kept for comparison only and not dereferenced after the reset.
  void *freed = plain.get();
  // Drops the test's only reference. The service must not keep the form alive, or the next theme
  // change would add a third entry for this address.
  plain.reset();
  first->Dispose();
  ide.change_theme("Light", {255, 255, 255});
  EXPECT_EQ(heard.back(), "2");
  // Two entries from the change to Dark plus one from the change to Light, because the first
  // listener was disposed in between.
  EXPECT_EQ(heard.size(), 3u);
  // Still the two from registration and from Dark.
  EXPECT_EQ(std::count(ide.themed_forms.begin(), ide.themed_forms.end(), freed), 2);
  EXPECT_EQ(own->own_themes, 3);
}

TEST(Theming, WithoutTheIdesThemingNothingIsThemed) {
  testing::FakeIde ide;
  // Withdrawn before the service is created, so theming is missing from its start. The expected
  // fallback is an empty theme name that still counts as light.
  ide.offers.theming = false;
  auto service = theming::CreateThemingService();
  auto form = std::make_shared<Form>(false);
  service->RegisterForm(form);
  EXPECT_TRUE(ide.themed_forms.empty());
  EXPECT_EQ(service->ThemeName(), "");
  EXPECT_FALSE(service->IsThemingEnabled());
  EXPECT_TRUE(service->IsLightTheme());
}

// The tag is the picture's whole data, so comparing one byte identifies it.
Graphic Picture(uint8_t tag) { return {1, 1, {tag}}; }

TEST(Images, RegistersByNameAndReplacesThePictureInPlace) {
  testing::FakeIde ide;
  auto images = imaging::CreateImageService();
  // Names match without regard to letter case, and registering a known name swaps the picture but
  // keeps its index. Here symbol-class takes 0, Folder takes 1 and SYMBOL-CLASS overwrites 0,
  // which leaves 2 as the next free index.
  images->RegisterIcon("symbol-class", Picture(1));
  images->RegisterIcon("Folder", Picture(2));
  images->RegisterIcon("SYMBOL-CLASS", Picture(3));
  EXPECT_EQ(images->GetImageIndex("symbol-class"), 0);
  EXPECT_EQ(images->Icon(0)->data, std::vector<uint8_t>{3});
  EXPECT_TRUE(images->ContainsIcon("folder"));
  EXPECT_EQ(images->GetImageIndex("nothing"), -1);
  // Has to come before the ".dfm" lookup below, which fills index 2.
  EXPECT_EQ(images->Icon(2), nullptr);

  // A file type's icon comes from the desktop on first ask; "dfm" is no extension.
  ide.file_type_icons[".dfm"] = Picture(9);
  EXPECT_EQ(images->GetImageIndex("dfm"), -1);
  EXPECT_EQ(images->GetImageIndex(".dfm"), 2);
  EXPECT_TRUE(images->ContainsIcon(".dfm"));
  // A lookup that finds nothing returns -1 and leaves no entry behind.
  EXPECT_EQ(images->GetImageIndex(".xyz"), -1);
  EXPECT_FALSE(images->ContainsIcon(".xyz"));
}

TEST(Images, AWindowsListHoldsWhatItAskedForAtItsDensity) {
  testing::FakeIde ide;
  // The size is 16 at 96 pixels per inch and grows in proportion: 144 * 16 / 96 = 24. At 100 the
  // result is 16.67, and 17 is expected rather than a truncated 16.
  const std::pair<int, int> sizes[] = {{96, 16},  {120, 20}, {144, 24},
                                       {192, 32}, {100, 17}, {72, 12}};
  for (auto [ppi, size] : sizes)
    EXPECT_EQ(imaging::ImageListSize(ppi), size) << ppi;
  auto images = imaging::CreateImageService();
  images->RegisterIcon("a", Picture(1));
  images->RegisterIcon("b", Picture(2));
  auto list = images->GetImageListProvider(144);
  EXPECT_EQ(list->ImageList().size, 24);
  EXPECT_TRUE(list->ImageList().names.empty());
  // The list starts empty and takes in an icon when it is first asked for, so its indexes follow
  // the order of asking and not that of the service. "b" was registered second but gets 0 here.
  // Asking for "B" finds the same entry, and the unknown "c" adds none.
  EXPECT_EQ(list->GetImageIndex("b"), 0);
  EXPECT_EQ(list->GetImageIndex("a"), 1);
  EXPECT_EQ(list->GetImageIndex("B"), 0);
  EXPECT_EQ(list->GetImageIndex("c"), -1);
  EXPECT_EQ(list->ImageList().names, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(list->ImageList().images[0].data, std::vector<uint8_t>{2});
}

TEST(KnownImages, RegistersTheThemesSetAndTheIdesPicturesItHas) {
  testing::FakeIde ide;
  known_images::TKnownImageSets sets;
  // Each tag tells the position, plain for light and plus 100 for dark. A result of 110 therefore
  // means position 10 of the dark set, and 8 means position 8 of the light one.
  for (uint8_t i = 0; i < 25; ++i) {
    sets.SymbolIconsLight.push_back(Picture(i));
    sets.SymbolIconsDark.push_back(Picture(100 + i));
  }
  // Position 0 is the collapsed picture and position 1 the expanded one, as the bytes 50 and 151
  // below show.
  sets.CommonIconsLight = {Picture(50), Picture(51)};
  sets.CommonIconsDark = {Picture(150), Picture(151)};

  // Without the IDE's image resources the IDE's names are missing, the product's are not.
  auto dark = imaging::CreateImageService();
  known_images::InitializeIcons(*dark, false, sets);
  EXPECT_FALSE(dark->ContainsIcon("Folder"));
  EXPECT_EQ(dark->Icon(dark->GetImageIndex("Expanded"))->data, std::vector<uint8_t>{151});
  EXPECT_EQ(dark->Icon(dark->GetImageIndex("symbol-interface"))->data, std::vector<uint8_t>{110});
  EXPECT_EQ(dark->Icon(dark->GetImageIndex("symbol-variable"))->data, std::vector<uint8_t>{124});

  // Added after the dark service was filled and before the light one, so the two services show the
  // result without and with the IDE's pictures.
  ide.ide_images["ProjectManagerTree\\Folder"] = Picture(200);
  ide.ide_images["ProjectFileTypes\\UnitDelphi"] = Picture(201);
  auto light = imaging::CreateImageService();
  known_images::InitializeIcons(*light, true, sets);
  EXPECT_EQ(light->Icon(light->GetImageIndex("Folder"))->data, std::vector<uint8_t>{200});
  EXPECT_EQ(light->Icon(light->GetImageIndex(".pas"))->data, std::vector<uint8_t>{201});
  // One IDE picture serves two names, the file extension and PascalFile.
  EXPECT_EQ(light->Icon(light->GetImageIndex("PascalFile"))->data, std::vector<uint8_t>{201});
  // A picture the IDE lacks leaves its name unregistered, and the remaining names are still filled
  // in.
  EXPECT_FALSE(light->ContainsIcon("ProjectGroup"));
  EXPECT_EQ(light->Icon(light->GetImageIndex("Collapsed"))->data, std::vector<uint8_t>{50});
  EXPECT_EQ(light->Icon(light->GetImageIndex("symbol-field"))->data, std::vector<uint8_t>{8});
  // Every symbol name once; position 9 unused.
  for (const auto &row : known_images::kSymbolIcons) {
    EXPECT_NE(row.index, 9) << row.name;
    EXPECT_TRUE(light->ContainsIcon(row.name)) << row.name;
  }
}

// Several kinds share an icon, and skVariable takes the field's icon although the set has a
// symbol-variable. A kind without an icon gives an empty name.
TEST(KnownImages, SymbolKindsHaveTheirIcons) {
  struct Case {
    TSymbolKind kind;
    std::string_view icon;
  } cases[] = {
      {TSymbolKind::skModule, "symbol-namespace"},
      {TSymbolKind::skNamespace, "symbol-namespace"},
      {TSymbolKind::skClass, "symbol-class"},
      {TSymbolKind::skMethod, "symbol-method"},
      {TSymbolKind::skConstructor, "symbol-method"},
      {TSymbolKind::skFunction, "symbol-method"},
      {TSymbolKind::skProperty, "symbol-property"},
      {TSymbolKind::skField, "symbol-field"},
      {TSymbolKind::skVariable, "symbol-field"},
      {TSymbolKind::skEnum, "symbol-enum"},
      {TSymbolKind::skInterface, "symbol-interface"},
      {TSymbolKind::skConstant, "symbol-constant"},
      {TSymbolKind::skEnumMember, "symbol-enum-member"},
      {TSymbolKind::skStruct, "symbol-structure"},
      {TSymbolKind::skEvent, "symbol-event"},
      {TSymbolKind::skOperator, "symbol-operator"},
      {TSymbolKind::skUnknown, ""},
      {TSymbolKind::skFile, ""},
      {TSymbolKind::skPackage, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(known_images::SymbolKindIconName(c.kind), c.icon) << int(c.kind);
}

/// A shell that records what it is asked to start.
class RecordingShell final : public host::Shell {
public:
  kestrine::Result<void> open(std::string_view) override { return {}; }
  // Flattens a call into one list: the program, its arguments, then the working directory marked
  // with "@". One comparison then covers all three and their order.
  kestrine::Result<void> spawn(const std::string &program, const std::vector<std::string> &args,
                               const std::string &cwd) override {
    started.push_back({program});
    started.back().insert(started.back().end(), args.begin(), args.end());
    started.back().push_back("@" + cwd);
    return {};
  }
  std::vector<std::vector<std::string>> started;
};

// The override of spawn shows what spawn_with_environment finally starts: env with -i, which
// begins with an empty environment, then the assignments, the program and its arguments. The
// entries with an empty name or with "=" in the name are left out, since env splits an assignment
// at its first "=". Values and arguments arrive unquoted and unchanged, each as its own element.
TEST(Shell, StartsAProgramWithItsOwnEnvironmentThroughEnv) {
  RecordingShell shell;
  ASSERT_TRUE(
      shell
          .spawn_with_environment(
              "/usr/bin/x-terminal-emulator", {"-a", "b c"}, "/p/a&b",
              {{"PATH", "/q/bin:/usr/bin"}, {"", "x"}, {"A=B", "y"}, {"V", "\"$(rm)\" & ;"}})
          .has_value());
  EXPECT_EQ(shell.started, (std::vector<std::vector<std::string>>{
                               {"/usr/bin/env", "-i", "PATH=/q/bin:/usr/bin", "V=\"$(rm)\" & ;",
                                "/usr/bin/x-terminal-emulator", "-a", "b c", "@/p/a&b"}}));
  // env would read a program path containing "=" as one more assignment, so the call fails with an
  // error naming the path, and nothing is started.
  auto refused = shell.spawn_with_environment("/opt/a=b/term", {}, "/", {});
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().display().find("/opt/a=b/term"), std::string::npos);
  EXPECT_EQ(shell.started.size(), 1u);
}

} // namespace
} // namespace fennick
