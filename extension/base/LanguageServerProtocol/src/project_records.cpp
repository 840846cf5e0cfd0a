/*
 * Describes the JSON that tells the server about a project group. The tables nest: a group holds
 * projects and dependency lists, a project may hold its active configuration, and that holds the
 * build properties. The records are for writing only, because the properties use a converter
 * without a reader.
 */
#include "language_server_protocol/project_records.h"

namespace language_server_protocol {

using corvane::json::attributes::JsonConverter;
using corvane::json::serialization::Field;
using corvane::json::serialization::TMapConverter;

RecordFields DescribeJson(TProjectIdentifier *) { return {Field("Uri", &TProjectIdentifier::Uri)}; }

RecordFields DescribeJson(TProjectGroupIdentifier *) {
  return {Field("Uri", &TProjectGroupIdentifier::Uri)};
}

RecordFields DescribeJson(TBuildConfigurationInfo *) {
  // TMapConverter turns the list of pairs into one object, so {{"A", "1"}, {"B", "2"}} becomes
  // {"A":"1","B":"2"}. Without it the pairs would not take the form the server expects.
  return {
      Field("Name", &TBuildConfigurationInfo::Name),
      Field("Platform", &TBuildConfigurationInfo::Platform),
      Field("Properties", &TBuildConfigurationInfo::Properties, JsonConverter<TMapConverter>())};
}

RecordFields DescribeJson(TProjectInfo *) {
  // CurrentConfig and CurrentPlatform are plain names, while ActiveConfiguration carries a
  // configuration together with its properties.
  return {Field("Name", &TProjectInfo::Name),
          Field("Uri", &TProjectInfo::Uri),
          Field("Personality", &TProjectInfo::Personality),
          Field("ProjectGuid", &TProjectInfo::ProjectGuid),
          Field("ProjectType", &TProjectInfo::ProjectType),
          Field("ApplicationType", &TProjectInfo::ApplicationType),
          Field("FrameworkType", &TProjectInfo::FrameworkType),
          Field("MainSource", &TProjectInfo::MainSource),
          Field("MainSourceDocument", &TProjectInfo::MainSourceDocument),
          Field("Configurations", &TProjectInfo::Configurations),
          Field("Platforms", &TProjectInfo::Platforms),
          Field("CurrentConfig", &TProjectInfo::CurrentConfig),
          Field("CurrentPlatform", &TProjectInfo::CurrentPlatform),
          Field("ActiveConfiguration", &TProjectInfo::ActiveConfiguration)};
}

RecordFields DescribeJson(TProjectDependencyList *) {
  // Projects are referred to by URI alone, so a URI here has to match the one in the project's own
  // TProjectInfo.
  return {Field("Project", &TProjectDependencyList::Project),
          Field("Dependencies", &TProjectDependencyList::Dependencies)};
}

RecordFields DescribeJson(TProjectGroupInfo *) {
  return {Field("Name", &TProjectGroupInfo::Name), Field("Uri", &TProjectGroupInfo::Uri),
          Field("Projects", &TProjectGroupInfo::Projects),
          Field("Dependencies", &TProjectGroupInfo::Dependencies)};
}

} // namespace language_server_protocol
