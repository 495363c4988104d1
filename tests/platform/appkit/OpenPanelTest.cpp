// The open panel answers after the call has returned, from the main queue, with the choice the
// presenter made; the panel's settings reach the presenter. Its own dialog keeps inside the root.
#include "platform/appkit/OpenPanel.hpp"
#include "platform/appkit/RootedOpenDialog.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/URL.hpp"
#include "tests/support/TempRoot.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(OpenPanel, APresenterReadsTheSettingsAndAnswersLater) {
    bool allowsMany = true, files = true, folders = false;
    std::string start;
    OpenPanel::setPresenter([&](OpenPanel& p) {
        allowsMany = p.allowsMultipleSelection;
        files = p.canChooseFiles;
        folders = p.canChooseDirectories;
        start = p.directoryURL;
        p.setURLs({"file:///Users/ann/Music/"});
        return modalResponseOK;
    });
    std::vector<std::pair<ModalResponse, std::vector<std::string>>> answers;
    {
        OpenPanel panel;
        panel.allowsMultipleSelection = false;
        panel.canChooseFiles = false;
        panel.canChooseDirectories = true;
        panel.directoryURL = "file:///Users/ann/Documents/";
        panel.beginSheetModal(nullptr, [&](ModalResponse r, const OpenPanel& answered) {
            answers.emplace_back(r, answered.URLs());
        });
        EXPECT_TRUE(answers.empty()) << "the answer comes after the call";
    }
    MainQueue::drain();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, modalResponseOK);
    EXPECT_EQ(answers[0].second, std::vector<std::string>{"file:///Users/ann/Music/"});
    EXPECT_FALSE(allowsMany);
    EXPECT_FALSE(files);
    EXPECT_TRUE(folders);
    EXPECT_EQ(start, "file:///Users/ann/Documents/");

    OpenPanel::setPresenter([](OpenPanel&) { return modalResponseCancel; });
    OpenPanel().beginSheetModal(nullptr, [&](ModalResponse r, const OpenPanel& answered) {
        answers.emplace_back(r, answered.URLs());
    });
    MainQueue::drain();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].first, modalResponseCancel);
    EXPECT_TRUE(answers[1].second.empty());
    OpenPanel::setPresenter(nullptr);
}

namespace {

// The panel's dialog on screen, if one is shown.
QDialog* shownDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// Every text the dialog shows in its fields, menus and lists.
std::vector<std::string> textsIn(QWidget& dialog) {
    std::vector<std::string> texts;
    for (auto* edit : dialog.findChildren<QLineEdit*>())
        texts.push_back(edit->text().toStdString());
    for (auto* box : dialog.findChildren<QComboBox*>())
        for (int i = 0; i < box->count(); ++i)
            texts.push_back(box->itemText(i).toStdString());
    for (auto* view : dialog.findChildren<QAbstractItemView*>()) {
        if (!view->model()) continue;
        for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
            texts.push_back(view->model()->index(r, 0, view->rootIndex()).data().toString().toStdString());
    }
    return texts;
}

struct OutsideFolder {
    fs::path path = fs::temp_directory_path() / ("tidvel-outside-" + std::to_string(::getpid()));
    OutsideFolder() { fs::create_directories(path / "inner"); }
    ~OutsideFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

} // namespace

// Under a root the panel names folders by their Mac paths, starts in the Mac folder it is given
// and offers only places inside the root; a folder outside it, typed, climbed to or reached
// through a link, is refused with a word (the panel's own for a climb above the root), and the
// panel stays open for another pick.
TEST(OpenPanel, UnderARootThePanelKeepsInsideIt) {
    OutsideFolder outside;
    TempRoot root;
    const fs::path home = root.home();
    fs::create_directories(home / "Documents" / "Old");
    fs::create_directories(home / "Desktop");
    fs::create_directory_symlink(outside.path, home / "Documents" / "Elsewhere");
    std::vector<std::string> alerts;
    Alert::setPresenter([&](const Alert& a) {
        alerts.push_back(a.messageText);
        return alertFirstButtonReturn;
    });
    std::vector<std::pair<ModalResponse, std::vector<std::string>>> answers;
    const std::string documents = HostPaths::unresolve((home / "Documents").string());
    const std::string refusal = "Only what lies in '/' can be chosen";
    const std::string linkRefusal = documents + "/Elsewhere is a link, and links are not followed here.";
    OpenPanel panel;
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.directoryURL = URL::fileURLWithPath(documents, true).absoluteString();
    panel.outsideRootMessage = refusal;
    panel.beginSheetModal(nullptr, [&](ModalResponse r, const OpenPanel& answered) {
        answers.emplace_back(r, answered.URLs());
    });
    QApplication::processEvents();
    QDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);

    const std::vector<std::string> texts = textsIn(*dialog);
    EXPECT_NE(std::find(texts.begin(), texts.end(), documents), texts.end()) << "the Mac folder shown";
    for (const std::string& t : texts) {
        EXPECT_EQ(t.find(root.path().string()), std::string::npos) << "a host path shown: " << t;
        EXPECT_NE(t, "Computer");
    }

    auto* field = dialog->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    const std::string climb = [&] {
        std::string up = documents;
        for (int i = 0; i < 32; ++i)
            up += "/..";
        return up + outside.path.string();
    }();
    const std::pair<std::string, std::string> outsidePicks[] = {
        {outside.path.string(), outside.path.string() + " can't be found."},
        {(outside.path / "inner").string(), (outside.path / "inner").string() + " can't be found."},
        {documents + "/Elsewhere", linkRefusal},
        {documents + "/Elsewhere/inner", linkRefusal},
        {climb, refusal},
    };
    for (const auto& [pick, alert] : outsidePicks) {
        alerts.clear();
        field->setText(QString::fromStdString(pick));
        field->textEdited(field->text());
        dialog->accept();
        QApplication::processEvents();
        EXPECT_EQ(alerts, std::vector<std::string>{alert}) << pick;
        EXPECT_TRUE(dialog->isVisible()) << pick;
        EXPECT_TRUE(answers.empty()) << pick;
    }

    auto* rooted = dynamic_cast<RootedOpenDialog*>(dialog);
    ASSERT_NE(rooted, nullptr);
    // Every place is a Mac path of a folder inside the root.
    for (int i = 0; i < rooted->places->count(); ++i) {
        const std::string place =
            rooted->places->item(i)->data(RootedOpenDialog::pathRole).toString().toStdString();
        EXPECT_TRUE(fs::is_directory(root / place)) << place;
        EXPECT_FALSE(fs::is_symlink(root / place)) << place;
    }
    // The link chosen in the list is refused as well.
    alerts.clear();
    rooted->showFolder(documents);
    const auto links = rooted->entries->findItems("Elsewhere", Qt::MatchExactly);
    ASSERT_EQ(links.size(), 1u);
    links[0]->setSelected(true);
    dialog->accept();
    EXPECT_EQ(alerts, std::vector<std::string>{linkRefusal});
    EXPECT_TRUE(answers.empty());

    // A folder inside, typed as its Mac path, is the answer, as the host path it stands for.
    field->setText(QString::fromStdString(documents + "/Old"));
    field->textEdited(field->text());
    dialog->accept();
    QApplication::processEvents();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, modalResponseOK);
    EXPECT_EQ(answers[0].second,
              std::vector<std::string>{
                  URL::fileURLWithPath((home / "Documents" / "Old").string(), true).absoluteString()});
    Alert::setPresenter(nullptr);
}

// With no root the panel is the host's own file dialog, in the panel's words.
TEST(OpenPanel, WithNoRootThePanelIsTheHostsDialog) {
    ASSERT_TRUE(HostPaths::root().empty());
    OpenPanel panel;
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.words.open = "打開";
    panel.words.cancel = "取消";
    bool answered = false;
    panel.beginSheetModal(nullptr, [&](ModalResponse, const OpenPanel&) { answered = true; });
    QApplication::processEvents();
    QDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->windowTitle().toStdString(), "打開");
    EXPECT_EQ(files->labelText(QFileDialog::Accept).toStdString(), "打開");
    EXPECT_EQ(files->labelText(QFileDialog::Reject).toStdString(), "取消");
    dialog->reject();
    QApplication::processEvents();
    EXPECT_TRUE(answered);
}
