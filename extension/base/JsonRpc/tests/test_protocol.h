// Message types of a small protocol the tests speak.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/jsonrpc/protocols.h"

namespace corvane::jsonrpc::testing {

using json::serialization::Field;
using json::serialization::RecordFields;

// Gives the tests small payload records and message types that pair a wire method name with those
// records. Each payload has a `DescribeJson` overload listing its JSON members; the unnamed
// pointer argument only selects the overload by type, so its value is never read.
struct TNumber {
  int32_t N = 0;
};
inline RecordFields DescribeJson(TNumber *) { return {Field("N", &TNumber::N)}; }

struct TEnvironment {
  std::string Name;
  std::vector<std::string> envVars;
};
inline RecordFields DescribeJson(TEnvironment *) {
  return {Field("Name", &TEnvironment::Name), Field("envVars", &TEnvironment::envVars)};
}

struct TCancelParams {
  std::string Id;
};
inline RecordFields DescribeJson(TCancelParams *) { return {Field("Id", &TCancelParams::Id)}; }

// The template arguments are parameters, result and error data in that order, so here all three
// travel as {"N":...}.
struct TEchoRequest final : TRequestType<TNumber, TNumber, TNumber> {
  std::string_view Method() const override { return "test/echo"; }
};
struct TTextRequest final : TRequestType<TNumber, std::string> {
  std::string_view Method() const override { return "test/text"; }
};
struct TPingNotification final : TNotificationType<TNumber> {
  std::string_view Method() const override { return "test/ping"; }
};
struct TEnvironmentNotification final : TNotificationType<TEnvironment> {
  std::string_view Method() const override { return "test/environment"; }
};
// Shares its method name with the language client's own cancel notification, but its member is
// written "Id", not "id".
struct TCancelNotification final : TNotificationType<TCancelParams> {
  std::string_view Method() const override { return "$/cancelRequest"; }
};
struct TUnregisteredRequest final : TRequestType<TNumber, TNumber> {
  std::string_view Method() const override { return "test/nobody"; }
};

} // namespace corvane::jsonrpc::testing
