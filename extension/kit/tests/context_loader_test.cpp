// The extension context and the loader: order of undoing, failures while undoing,
// construction and activation once, and the entry point's answers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "corvane/exceptions.h"
#include "fennick/disposing.h"
#include "fennick/extension.h"
#include "fennick/testing/fake_ide.h"
#include "support/log.h"

namespace fennick::extension {
namespace {

using disposing::TDelegatedDisposable;

// Shared by all tests here, and also written by destructors, so a test that reads it clears it
// first.
std::vector<std::string> g_trace;

// The name is captured by value because the disposal runs long after this call has returned.
// Nothing guards against a second disposal: each one adds another entry.
DisposableRef Recorder(std::string name) {
  return std::make_shared<TDelegatedDisposable>([name] { g_trace.push_back("dispose " + name); });
}

TEST(ExtensionContext, DisposesLastAttachedFirstAndEmptiesTheList) {
  g_trace.clear();
  TExtensionContext context;
  context.Attach(Recorder("A"));
  context.Attach(Recorder("B"));
  std::vector<DisposableRef> more = {Recorder("C"), Recorder("D")};
  // The list overload keeps the order of its elements, so D counts as attached last and is
  // disposed first.
  context.Attach(more);
  context.Dispose();
  EXPECT_EQ(g_trace,
            (std::vector<std::string>{"dispose D", "dispose C", "dispose B", "dispose A"}));
  g_trace.clear();
  context.Dispose();
  EXPECT_TRUE(g_trace.empty());
}

// Two unrelated kinds of exception are thrown between B and A. Disposal runs backwards, so A is
// reached only if both are swallowed.
TEST(ExtensionContext, AThrowingElementDoesNotStopTheOthers) {
  g_trace.clear();
  {
    TExtensionContext context;
    context.Attach(Recorder("A"));
    context.Attach(
        std::make_shared<TDelegatedDisposable>([] { throw std::runtime_error("undo failed"); }));
    context.Attach(
        std::make_shared<TDelegatedDisposable>([] { throw corvane::Exception("undo failed"); }));
    context.Attach(Recorder("B"));
    EXPECT_NO_THROW(context.Dispose());
    EXPECT_EQ(g_trace, (std::vector<std::string>{"dispose B", "dispose A"}));
    // Cleared inside the scope, so that an entry found after it could only come from the
    // destructor.
    g_trace.clear();
  } // the destructor disposes again: nothing is left
  EXPECT_TRUE(g_trace.empty());
}

TEST(ExtensionContext, AttachingAfterDisposeStartsANewList) {
  g_trace.clear();
  TExtensionContext context;
  context.Attach(Recorder("old"));
  context.Dispose();
  g_trace.clear();
  auto twice = Recorder("new");
  context.Attach(twice);
  // The same object attached twice is kept twice and disposed twice; the context does not look for
  // duplicates.
  context.Attach(twice);
  context.Dispose();
  EXPECT_EQ(g_trace, (std::vector<std::string>{"dispose new", "dispose new"}));
}

TEST(ExtensionContext, AttachingNullIsAnAssertion) {
  TExtensionContext context;
  // Null is turned down on attaching, where the caller at fault is still on the stack, and not
  // later during disposal.
  EXPECT_THROW(context.Attach(DisposableRef{}), corvane::EAssertionFailed);
}

// An extension that counts its lives and attaches one registration.
struct Counts {
  // The loader builds the extension itself and the tests never hold the instance, so its life is
  // followed through this global. Assigning a fresh value resets the counters and chooses which
  // step fails.
  int created = 0, activated = 0, freed = 0;
  bool fail_create = false, fail_activate = false;
};
Counts g_counts;

class CountingExtension : public TExtension {
public:
  CountingExtension() {
    // Thrown before the count, so a failed creation leaves created at 0. The destructor does not
    // run for an object whose constructor threw, so freed stays at 0 as well.
    if (g_counts.fail_create)
      throw corvane::Exception("cannot create");
    ++g_counts.created;
  }
  ~CountingExtension() override {
    ++g_counts.freed;
    // Written to the same trace as the registrations, which lets a test check the order between
    // undoing and freeing.
    g_trace.push_back("freed");
  }
  static std::string ExtensionId() { return "Corvane.Test"; }
  static std::string ExtensionName() { return "Test Extension"; }
  void Activate(const ContextRef &context) override {
    // Counted before the possible throw, so activated tells how many attempts were made, not how
    // many succeeded. A failed attempt attaches no registration.
    ++g_counts.activated;
    if (g_counts.fail_activate)
      throw corvane::Exception("cannot activate");
    context->Attach(Recorder("registration"));
  }
};

TEST(ExtensionLoader, ExecutesOnceAndUndoesBeforeFreeing) {
  g_counts = {};
  g_trace.clear();
  auto loader = ExtensionClassOf<CountingExtension>().CreateLoader();
  EXPECT_EQ(loader->GetIDString(), "Corvane.Test");
  EXPECT_EQ(loader->GetName(), "Test Extension");
  EXPECT_EQ(loader->GetState(), host::WizardState::Enabled);
  EXPECT_EQ(g_counts.created, 0); // asked of the class
  loader->Execute();
  // The second call neither creates nor activates again, so both counts stay at 1.
  loader->Execute();
  EXPECT_EQ(g_counts.created, 1);
  EXPECT_EQ(g_counts.activated, 1);
  loader.reset();
  // The context is disposed while the extension still exists, so undoing a registration may still
  // use the extension.
  EXPECT_EQ(g_trace, (std::vector<std::string>{"dispose registration", "freed"}));
}

TEST(ExtensionLoader, NeverExecutedHasNothingToUndo) {
  g_counts = {};
  g_trace.clear();
  ExtensionClassOf<CountingExtension>().CreateLoader().reset();
  EXPECT_EQ(g_counts.created, 0);
  EXPECT_EQ(g_counts.freed, 0);
  EXPECT_TRUE(g_trace.empty());
}

TEST(ExtensionLoader, FailuresOfCreateAndActivatePropagate) {
  g_counts = {.fail_create = true};
  auto loader = ExtensionClassOf<CountingExtension>().CreateLoader();
  EXPECT_THROW(loader->Execute(), corvane::Exception);
  // Replaces the whole value, so fail_create is false again and the second loader gets as far as
  // activation.
  g_counts = {.fail_activate = true};
  auto second = ExtensionClassOf<CountingExtension>().CreateLoader();
  EXPECT_THROW(second->Execute(), corvane::Exception);
  EXPECT_EQ(g_counts.activated, 1);
}

// Plays the host's list of wizards: an accepted loader is owned here, and clearing the list
// destroys it together with its extension.
std::vector<std::unique_ptr<host::Wizard>> g_registered;
bool g_accept = true;
// Passed as a plain function pointer, which cannot carry captured state, hence the globals. When
// it refuses, it does not take the pointer, so ownership stays with the caller.
bool Register(host::Wizard *wizard) {
  if (!g_accept)
    return false;
  g_registered.emplace_back(wizard);
  return true;
}

TEST(InitWizard, RegistersAndExecutesTheLoader) {
  testing::FakeIde ide;
  g_counts = {};
  g_accept = true;
  host::WizardTerminateProc terminate = nullptr;
  EXPECT_TRUE(InitWizard(&ide, &Register, &terminate, ExtensionClassOf<CountingExtension>()));
  ASSERT_EQ(g_registered.size(), 1u);
  EXPECT_EQ(g_counts.activated, 1);
  // The entry point hands back no terminate procedure; cleaning up happens when the host destroys
  // the loader.
  EXPECT_EQ(terminate, nullptr);
  g_registered.clear();
  EXPECT_EQ(g_counts.freed, 1);
}

TEST(InitWizard, ARefusedRegistrationIsNotExecuted) {
  testing::FakeIde ide;
  g_counts = {};
  g_accept = false;
  EXPECT_FALSE(InitWizard(&ide, &Register, nullptr, ExtensionClassOf<CountingExtension>()));
  EXPECT_EQ(g_counts.created, 0);
  // Put back because later tests count on acceptance without setting it themselves.
  g_accept = true;
}

TEST(InitWizard, AFailedActivationGoesToTheHostAndAnswersFalse) {
  testing::FakeIde ide;
  g_counts = {.fail_activate = true};
  // Unlike a null argument, a failure while executing is handed to the host's exception handler,
  // and the answer is still false.
  EXPECT_FALSE(InitWizard(&ide, &Register, nullptr, ExtensionClassOf<CountingExtension>()));
  ASSERT_EQ(ide.exceptions.size(), 1u);
  EXPECT_EQ(ide.exceptions[0], "cannot activate");
  // Registration comes before execution, so the loader is already in the list when activation
  // fails. It must go, since a later test expects the list to be empty.
  g_registered.clear();
  g_counts = {};
}

// An exception must not leave the entry point: it is logged and the answer is false.
TEST(InitWizard, ServicesOtherThanTheKitsAreALoggedAssertionAndAnswerFalse) {
  auto sink = std::make_shared<kestrine::TestLogSink>();
  kestrine::set_log_sink(sink);
  g_counts = {};
  testing::FakeIde ide;
  host::Host *null_services = nullptr;
  EXPECT_FALSE(
      InitWizard(null_services, &Register, nullptr, ExtensionClassOf<CountingExtension>()));
  {
    testing::FakeIde other; // installed over `ide` for its lifetime
    // Constructing the second fake made it the installed one. Putting the first back means that
    // `other` is a valid host but not the installed one, which is the case under test.
    host::SetIdeServices(&ide);
    EXPECT_FALSE(InitWizard(&other, &Register, nullptr, ExtensionClassOf<CountingExtension>()));
    EXPECT_TRUE(other.exceptions.empty()); // not services of ours: they are not called
  }
  // The services are the installed ones this time, so the call gets past that check and fails on
  // the missing register procedure.
  EXPECT_FALSE(InitWizard(&ide, nullptr, nullptr, ExtensionClassOf<CountingExtension>()));
  kestrine::set_log_sink(nullptr);
  // One from the null services and one from `other`; the third call adds the message about the
  // register procedure instead.
  EXPECT_EQ(sink->count_containing("the services are not the IDE services of the kit"), 2u);
  EXPECT_EQ(sink->count_containing("the register procedure must not be nil"), 1u);
  EXPECT_TRUE(ide.exceptions.empty());
  EXPECT_TRUE(g_registered.empty());
  EXPECT_EQ(g_counts.created, 0);
}

TEST(InitWizard, AHostHandlerThatThrowsStillAnswersFalse) {
  struct ThrowingHost final : host::Host {
    void handle_exception(const std::exception_ptr &) override {
      throw std::runtime_error("the handler failed too");
    }
  } host;
  auto sink = std::make_shared<kestrine::TestLogSink>();
  // Undoes the global setup however the test ends. It is declared after the host and the sink, so
  // its destructor runs while both still exist.
  struct Installed {
    Installed(host::Host *host, std::shared_ptr<kestrine::LogSink> sink) {
      host::SetIdeServices(host);
      kestrine::set_log_sink(std::move(sink));
    }
    ~Installed() {
      kestrine::set_log_sink(nullptr);
      host::SetIdeServices(nullptr);
      g_registered.clear(); // the loader goes while its library's runtime is there
      g_counts = {};
    }
  } installed(&host, sink);
  g_counts = {.fail_activate = true};
  EXPECT_FALSE(InitWizard(&host, &Register, nullptr, ExtensionClassOf<CountingExtension>()));
  // The original error is logged even though the handler it was given to failed in turn.
  EXPECT_EQ(sink->count_containing("cannot activate"), 1u);
}

} // namespace
} // namespace fennick::extension
