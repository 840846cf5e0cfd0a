// The structure view and the hyperlink dialog over the real `quillstone server`, with the
// fake IDE describing real project groups: Spring4D and the sample. Screenshots of the view
// and the dialog land under the build tree.
#include <QApplication>
#include <QTest>

#include "corvane/jsonrpc/messages.h"
#include "corvane/jsonrpc/pipe_connection_factory.h"
#include "group_tables.h"
#include "language_server_protocol/client/server_launcher.h"
#include "language_server_protocol/messages/message_types.h"
#include "language_server_protocol/uri.h"
#include "quillstone/client.h"
#include "quillstone/doc_provider.h"
#include "quillstone/structure/data_provider.h"
#include "quillstone/views/hyperlink_form.h"
#include "quillstone/workspace_host.h"
#include "views_fixture.h"

namespace quillstone::testing {
namespace {

namespace fs = std::filesystem;
using namespace language_server_protocol::messages;
using namespace quillstone::structure;
using namespace quillstone::views;
using corvane::json::serialization::Value;
using corvane::jsonrpc::MessageType;
using corvane::jsonrpc::TPipeJsonRpcConnectionFactory;
using fennick::testing::ProjectGroupSpec;
using language_server_protocol::FilePathToUri;
using language_server_protocol::TProjectIdentifier;
using language_server_protocol::client::TLanguageServerLauncher;

const fs::path kSpring = fs::path(QS_CORPUS_DIR) / "spring4d";

class RealServerViewsTest : public ViewsTest {
protected:
  RealServerViewsTest() {
    corvane::SetCurrentClock(nullptr); // the real server answers in real time
    // Process id and test name keep runs in parallel from sharing a folder, which the destructor
    // deletes whole.
    dir = fs::temp_directory_path() /
          ("qs_views_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    const char *path = std::getenv("PATH");
    // The fake IDE's environment block gets the real PATH, or /usr/bin when the variable is unset,
    // since getenv then returns null.
    ide->environment_block = {{"PATH", path ? path : "/usr/bin"}};
  }
  ~RealServerViewsTest() override {
    // Users go before what they use: the provider shares docs, docs holds a raw pointer to the
    // client, and the server writes its log into dir. Deleting the folder first would take the log
    // away from a running server.
    provider.reset();
    docs.reset();
    client.reset();
    fs::remove_all(dir);
  }

  // Brings up the chain the views read from: the group in the fake IDE, a started client, the
  // group announced to the server, then the documentation and tree providers over that client.
  // Problems found while reading the group fail the test but do not stop it.
  void Open(const fs::path &group_file) {
    std::vector<std::string> problems;
    ProjectGroupSpec spec = DescribeGroup(group_file.string(), problems);
    for (const std::string &problem : problems)
      ADD_FAILURE() << problem;
    ide->open_project_group(spec);
    // factory is declared before client, so it outlives the launcher the client shares.
    auto launcher = std::make_shared<TLanguageServerLauncher>(&factory);
    client = std::make_unique<TQuillstoneClient>(
        launcher,
        TCommandLine{QS_QUILLSTONE, "server", "--log-file", (dir / "server.log").string()});
    // The group has to be open by now, because the parameters are made from the IDE's state.
    client->Start(workspace::CreateInitializeParams(*ide));
    fennick::host::ProjectGroup *group = ide->module_services()->project_group();
    TDidOpenProjectGroupParams params;
    params.ProjectGroup = workspace::CreateProjectGroupInfo(group);
    // Without an active project the field stays unset.
    if (group->active_project())
      params.ActiveProject =
          TProjectIdentifier::Create(FilePathToUri(group->active_project()->file_name()));
    // Sends over the connection Start() set up and waits, so the server is told of the group
    // before a view asks for a unit's declarations.
    client->LanguageClient()
        ->Connection()
        .SendNotificationAsync(MessageType<TDidOpenProjectGroupNotification>(), Value::From(params))
        ->Wait();
    docs = std::make_shared<TDocProvider>(client.get());
    provider = std::make_shared<TStructureTreeDataProvider>(docs, ide.get());
  }

  // Reads just what the model already has. Children are made on expand, so a parent that was not
  // expanded yet gives an empty list.
  static QStringList Rows(QAbstractItemModel *model, const QModelIndex &parent = {}) {
    QStringList rows;
    for (int i = 0; i < model->rowCount(parent); ++i)
      rows << model->index(i, 0, parent).data().toString();
    return rows;
  }
  // Compares the whole caption and returns an invalid index when no row matches; callers assert
  // isValid() before going on.
  static QModelIndex Find(QAbstractItemModel *model, const QModelIndex &parent,
                          const QString &caption) {
    for (int i = 0; i < model->rowCount(parent); ++i)
      if (model->index(i, 0, parent).data().toString() == caption)
        return model->index(i, 0, parent);
    return {};
  }

  fs::path dir;
  TPipeJsonRpcConnectionFactory factory;
  std::unique_ptr<TQuillstoneClient> client;
  std::shared_ptr<IDocProvider> docs;
  std::shared_ptr<TStructureTreeDataProvider> provider;
};

TEST_F(RealServerViewsTest, Spring4DGroupDownToTheDeclarationsOfAUnitAndIntoTheDialog) {
  if (!fs::exists(kSpring))
    GTEST_SKIP() << "no corpus at " << kSpring;
  Open(kSpring / "Packages" / "Delphi11" / "Spring4D.groupproj");

  TfrmHyperlink dialog;
  // Initialize() comes first, since it gives the view the tree whose selection the dialog then
  // follows.
  dialog.StructureView()->Initialize(provider, Images());
  dialog.FollowStructureSelection();
  TTreeView *tree = dialog.StructureView()->tvStructure();
  QAbstractItemModel *model = tree->model();
  QStringList projects = Rows(model);
  // The test project the group names is not in the corpus: the IDE shows no project for it.
  // The packages' output names carry the suffix of their Delphi version.
  EXPECT_EQ(projects,
            (QStringList{"Spring.Base.Delphi11.bpl", "Spring.Core.Delphi11.bpl",
                         "Spring.Data.Delphi11.bpl", "Spring.Data.Designtime.Delphi11.bpl",
                         "Spring.Persistence.Delphi11.bpl", "Spring.Extensions.Delphi11.bpl"}));
  auto *designtime = static_cast<TProjectNode *>(provider->GetChild(nullptr, 3));
  EXPECT_EQ(designtime->IconId, "PackageDesigntime");
  EXPECT_EQ(static_cast<TProjectNode *>(provider->GetChild(nullptr, 0))->IconId, "Package");

  QModelIndex base = model->index(0, 0);
  tree->expand(base);
  QModelIndex unit = Find(model, base, "Spring.ValueConverters");
  ASSERT_TRUE(unit.isValid()) << Rows(model, base).join(", ").toStdString();
  QStringList units = Rows(model, base);
  QStringList sorted = units;
  // Sorting a copy with NameLess and comparing checks the order without naming the units one by
  // one.
  std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
    return NameLess(a.toStdString(), b.toStdString());
  });
  EXPECT_EQ(units, sorted);
  // Loads the unit from the server before returning, so its rows can be read on the next line.
  tree->expand(unit);
  QStringList declarations = Rows(model, unit);
  ASSERT_GE(declarations.size(), 2) << "no answer from the server";
  // Sorted by name: the routines of the unit come before its types.
  int interface = declarations.indexOf("IValueConverter");
  // indexOf gives -1 for a missing row. Requiring interface >= 0 and base_class above it therefore
  // proves that both are present as well as their order.
  int base_class = declarations.indexOf("TValueConverter");
  EXPECT_GE(interface, 0) << declarations.join(", ").toStdString();
  EXPECT_GT(base_class, interface);

  // Selecting ConvertTo fills its reference; the project clears it and disables OK.
  QModelIndex converter = Find(model, unit, "IValueConverter");
  ASSERT_TRUE(converter.isValid());
  tree->expand(converter);
  QModelIndex convert_to;
  // The caption is matched by its start, so text after the name does not matter; the loop stops at
  // the first match.
  for (int i = 0; i < model->rowCount(converter) && !convert_to.isValid(); ++i)
    if (model->index(i, 0, converter).data().toString().startsWith("ConvertTo"))
      convert_to = model->index(i, 0, converter);
  ASSERT_TRUE(convert_to.isValid()) << Rows(model, converter).join(", ").toStdString();
  // Making the row current also selects it, and the dialog takes the reference from the selected
  // node.
  tree->setCurrentIndex(convert_to);
  auto *symbol = static_cast<TSymbolNode *>(TTreeItemModel::ItemOf(convert_to)->Data.Element);
  EXPECT_FALSE(symbol->Cref.empty());
  // The reference is the node's Cref, not the caption shown in the tree.
  EXPECT_EQ(dialog.Reference().toStdString(), symbol->Cref);
  EXPECT_NE(symbol->Cref.find("ConvertTo"), std::string::npos) << symbol->Cref;
  EXPECT_TRUE(dialog.btnOK->isEnabled());
  dialog.show();
  // Gives the event loop time to paint before the picture is taken.
  QTest::qWait(50);
  Screenshot(dialog, "hyperlink_dialog");
  tree->setCurrentIndex(base);
  EXPECT_EQ(dialog.Reference(), "");
  EXPECT_FALSE(dialog.btnOK->isEnabled());
}

TEST_F(RealServerViewsTest, TheSampleGroupListsItsPackageAndItsProgram) {
  Open(fs::path(QS_SAMPLE_DIR) / "Sample.groupproj");
  TfrmStructureView view;
  view.resize(320, 420);
  view.Initialize(provider, Images());
  QAbstractItemModel *model = view.tvStructure()->model();
  EXPECT_EQ(Rows(model), (QStringList{"AcmeCore.bpl", "SampleApp.exe"}));
  EXPECT_EQ(static_cast<TProjectNode *>(provider->GetChild(nullptr, 0))->IconId, "Package");
  EXPECT_EQ(static_cast<TProjectNode *>(provider->GetChild(nullptr, 1))->IconId, "Project");
  QModelIndex app = model->index(1, 0);
  view.tvStructure()->expand(app);
  EXPECT_EQ(Rows(model, app), (QStringList{"Acme.Geometry.Collections", "Acme.Geometry.Formatting",
                                           "Acme.Geometry.Polygons", "Acme.Geometry.Shapes",
                                           "Acme.Geometry.Transforms", "Acme.Geometry.Types"}));
  // projects()[1] is SampleApp, in the same order as the rows. The unit's path is normalised so
  // that a "." or ".." in QS_SAMPLE_DIR does not keep it from matching the project's.
  view.RevealActiveFile({ide->module_services()->project_group()->projects()[1]->file_name(),
                         (fs::path(QS_SAMPLE_DIR) / "Source" / "Acme.Geometry.Shapes.pas")
                             .lexically_normal()
                             .string()});
  QModelIndex current = view.tvStructure()->currentIndex();
  EXPECT_EQ(current.data().toString(), "Acme.Geometry.Shapes");
  view.tvStructure()->expand(current);
  // Expanding asks the server; a count above 0 proves that it answered.
  EXPECT_GT(model->rowCount(current), 0);
  view.show();
  QTest::qWait(50);
  Screenshot(view, "structure_view");
}

} // namespace
} // namespace quillstone::testing
