// MSBuild evaluation speed: one Delphi project for one configuration, and one condition.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "kestrine/msbuild/condition_eval.h"
#include "kestrine/msbuild/property_eval.h"

namespace {

using namespace kestrine::msbuild;

// A project shaped as the IDE writes them: a Base/Cfg_1/Cfg_2 cascade over five platforms.
std::string fixture() {
  std::string text = R"(<Project xmlns="http://schemas.microsoft.com/developer/msbuild/2003">
  <PropertyGroup><MainSource>App.dpk</MainSource><Base>True</Base>
    <Config Condition="'$(Config)'==''">Debug</Config>
    <Platform Condition="'$(Platform)'==''">Win32</Platform></PropertyGroup>
  <PropertyGroup Condition="'$(Config)'=='Base' or '$(Base)'!=''"><Base>true</Base></PropertyGroup>
)";
  const char *platforms[] = {"Win32", "Win64", "OSX64", "Android64", "Linux64"};
  // Three configurations by five platforms give 15 conditional groups, plus one settings group per
  // configuration. For Base and Win32, {0}_{1} becomes Base_Win32, set when the platform is Win32
  // and Base is true, or when it already has a value.
  for (const char *cfg : {"Base", "Cfg_1", "Cfg_2"}) {
    for (const char *p : platforms)
      text += fmt::format(
          "  <PropertyGroup Condition=\"('$(Platform)'=='{1}' and '$({0})'=='true') or "
          "'$({0}_{1})'!=''\"><{0}_{1}>true</{0}_{1}><CfgParent>{0}</CfgParent></PropertyGroup>\n",
          cfg, p);
    // Each list property names itself at the end of its new value, so a later group that applies
    // puts its entries in front of the earlier ones.
    text +=
        fmt::format("  <PropertyGroup Condition=\"'$({0})'!=''\"><DCC_Define>{0};$(DCC_Define)"
                    "</DCC_Define><DCC_DcuOutput>..\\Lib\\$(Platform)\\$(Config)</DCC_DcuOutput>"
                    "<DCC_Namespace>System;Vcl;$(DCC_Namespace)</DCC_Namespace></PropertyGroup>\n",
                    cfg);
  }
  text += "  <PropertyGroup Condition=\"'$(Config)'=='Release' or "
          "'$(Cfg_1)'!=''\"><Cfg_1>true</Cfg_1></PropertyGroup>\n";
  text += "  <Import Project=\"$(BDS)\\Bin\\CodeGear.Delphi.Targets\" "
          "Condition=\"Exists('$(BDS)\\Bin\\CodeGear.Delphi.Targets')\"/>\n</Project>\n";
  return text;
}

void BM_EvaluateCascadeProject(benchmark::State &state) {
  std::string text = fixture();
  HostProjectFileSystem fs;
  kestrine::env::EnvVarMap environment;
  for (auto _ : state) {
    // The document and the globals are both moved into the evaluation, so each iteration makes
    // them again and the time includes parsing the XML.
    auto doc = XmlDocument::parse(text);
    kestrine::env::EnvVarMap globals;
    // With Config and Platform given as globals, the project's own defaults, Debug and Win32, do
    // not apply, since their conditions ask for an empty value.
    globals.insert("Config", "Release");
    globals.insert("Platform", "Win32");
    PropertyEvalInput input{"C:\\Work\\App\\App.dproj", fs, std::move(globals), environment};
    PropertyMap props = evaluate_properties(std::move(*doc), input);
    benchmark::DoNotOptimize(props.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EvaluateCascadeProject);

void BM_Condition(benchmark::State &state) {
  HostProjectFileSystem fs;
  PropertyMap props;
  props.insert("Platform", "Win64");
  props.insert("Base", "true");
  PropertyEvaluator ev("C:\\Work\\App\\App.dproj", props, fs);
  // Neither side of the "or" holds: Platform is Win64, not Win32, and Base_Win32 is unset and
  // expands to nothing. The result is false only after both sides are examined. The evaluator is
  // made once, so its set-up is not timed.
  for (auto _ : state)
    benchmark::DoNotOptimize(property::eval::eval_condition(
        "('$(Platform)'=='Win32' and '$(Base)'=='true') or '$(Base_Win32)'!=''", ev));
}
BENCHMARK(BM_Condition);

} // namespace
