// The open panel's dialog under a root, headless, as a user works it: its title, buttons and
// places in the panel's words, the home named after its folder, a way up that stops at "/", a
// path field that follows the selection and reads what is typed as a Mac path, and links shown
// as links and refused before they are opened, each refusal said in an alert.
#include "platform/appkit/RootedOpenDialog.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "tests/support/TempRoot.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class RootedOpenDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = root.home();
        macHome = HostPaths::unresolve(home.string());
        fs::create_directories(home / "Documents" / "Old");
        fs::create_directories(home / "Pictures" / "Trip");
        fs::create_directories(home / "Desktop");
        fs::create_directories(outside / "inner");
        fs::create_directory_symlink(outside, home / "Documents" / "Elsewhere");
        fs::create_directory_symlink("../Pictures", home / "Documents" / "Photos");
        Alert::setPresenter([this](const Alert& a) {
            alerts.push_back(a.messageText);
            alertButtons = a.buttons();
            return alertFirstButtonReturn;
        });
    }
    void TearDown() override {
        Alert::setPresenter(nullptr);
        std::error_code ec;
        fs::remove_all(outside, ec);
    }
    static OpenPanel foldersPanel() {
        OpenPanel panel;
        panel.canChooseFiles = false;
        panel.canChooseDirectories = true;
        return panel;
    }
    static QListWidgetItem* entry(RootedOpenDialog& d, const std::string& text) {
        const auto found = d.entries->findItems(QString::fromStdString(text), Qt::MatchExactly);
        return found.size() == 1 ? found.front() : nullptr;
    }
    static std::string field(const RootedOpenDialog& d) { return d.pathField->text().toStdString(); }
    // Types into the path field as a user does, then presses Open.
    static void typeAndOpen(RootedOpenDialog& d, const std::string& text) {
        d.pathField->setFocus();
        d.pathField->selectAll();
        d.pathField->del();
        d.pathField->insert(QString::fromStdString(text));
        d.openButton->click();
    }

    TempRoot root;
    fs::path home;
    std::string macHome;
    fs::path outside = fs::temp_directory_path() / ("tidvel-dialog-outside-" + std::to_string(::getpid()));
    std::vector<std::string> alerts;
    std::vector<std::string> alertButtons;
};

} // namespace

// Unless the panel names them, the title and the default button read "Open"; every word is the
// panel's own, in the language the application looked them up in.
TEST_F(RootedOpenDialogTest, TheTitleButtonsAndMessageAreThePanelsWords) {
    OpenPanel panel = foldersPanel();
    panel.words.open = "打開";
    panel.words.cancel = "取消";
    panel.words.ok = "好";
    panel.words.enclosingFolder = "上層檔案夾";
    {
        RootedOpenDialog dialog(panel, nullptr);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "打開");
        EXPECT_EQ(dialog.openButton->text().toStdString(), "打開");
        EXPECT_EQ(dialog.cancelButton->text().toStdString(), "取消");
        EXPECT_EQ(dialog.upButton->toolTip().toStdString(), "上層檔案夾");
        EXPECT_TRUE(dialog.messageLabel->isHidden());
        typeAndOpen(dialog, "Nowhere");
        EXPECT_EQ(alertButtons, std::vector<std::string>{"好"}) << "the refusal's button";
    }
    panel.title = "Choose a folder to scan";
    panel.prompt = "Scan";
    panel.message = "The scan looks below this folder.";
    RootedOpenDialog dialog(panel, nullptr);
    EXPECT_EQ(dialog.windowTitle().toStdString(), panel.title);
    EXPECT_EQ(dialog.openButton->text().toStdString(), panel.prompt);
    EXPECT_EQ(dialog.messageLabel->text().toStdString(), panel.message);
    EXPECT_FALSE(dialog.messageLabel->isHidden());
}

// The home place is named after the home's folder and Pictures is among the places, each naming
// its Mac path.
TEST_F(RootedOpenDialogTest, ThePlacesNameTheHomeAndItsPictures) {
    RootedOpenDialog dialog(foldersPanel(), nullptr);
    std::vector<std::pair<std::string, std::string>> places;
    for (int i = 0; i < dialog.places->count(); ++i)
        places.emplace_back(
            dialog.places->item(i)->text().toStdString(),
            dialog.places->item(i)->data(RootedOpenDialog::pathRole).toString().toStdString());
    const std::string homeName = fs::path(macHome).filename().string();
    const std::vector<std::pair<std::string, std::string>> expected = {{"/", "/"},
                                                                       {homeName, macHome},
                                                                       {"Desktop", macHome + "/Desktop"},
                                                                       {"Documents", macHome + "/Documents"},
                                                                       {"Pictures", macHome + "/Pictures"}};
    EXPECT_EQ(places, expected);
    dialog.places->itemClicked(dialog.places->item(4));
    EXPECT_EQ(dialog.folder(), macHome + "/Pictures");
    EXPECT_EQ(field(dialog), macHome + "/Pictures");
}

// Up climbs one folder at a time and stops at "/", the field reading the folder shown.
TEST_F(RootedOpenDialogTest, UpClimbsToTheRootAndNoFurther) {
    OpenPanel panel = foldersPanel();
    panel.directoryURL = "file://" + (home / "Documents" / "Old").string() + "/";
    RootedOpenDialog dialog(panel, nullptr);
    ASSERT_EQ(dialog.folder(), macHome + "/Documents/Old");
    std::vector<std::string> fields;
    while (dialog.upButton->isEnabled()) {
        dialog.upButton->click();
        fields.push_back(field(dialog));
        ASSERT_LT(fields.size(), 20u);
    }
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields.back(), "/");
    EXPECT_EQ(dialog.folder(), "/");
    EXPECT_EQ(fields[0], macHome + "/Documents");
    EXPECT_EQ(fields[1], macHome);
    dialog.upButton->click();
    EXPECT_EQ(dialog.folder(), "/");
    EXPECT_TRUE(alerts.empty());
}

// Selecting an entry puts its Mac path into the field, and Open takes what the field reads.
TEST_F(RootedOpenDialogTest, TheFieldFollowsTheSelectionAndOpenTakesIt) {
    RootedOpenDialog dialog(foldersPanel(), nullptr);
    ASSERT_EQ(dialog.folder(), macHome);
    EXPECT_EQ(field(dialog), macHome);
    QListWidgetItem* pictures = entry(dialog, "Pictures/");
    ASSERT_NE(pictures, nullptr);
    dialog.entries->setCurrentItem(pictures);
    EXPECT_EQ(field(dialog), macHome + "/Pictures");
    dialog.entries->clearSelection();
    EXPECT_EQ(field(dialog), macHome) << "nothing selected: the folder shown";
    dialog.entries->setCurrentItem(pictures);
    dialog.openButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenPaths(), std::vector<std::string>{(home / "Pictures").string()});
    EXPECT_TRUE(alerts.empty());
}

// What is typed is a Mac path: "~" and relative paths from the folder shown, file:// addresses
// decoded. What names nothing, or no path at all, is refused with a word, never passed over, and
// the field shows again the folder the list shows.
TEST_F(RootedOpenDialogTest, TypedPathsAreMacPathsOrRefusedAloud) {
    fs::create_directories(home / "Pictures" / "Summer 2023");
    struct Case {
        std::string typed;
        std::string chosen; // the host path taken, or "" when refused
        std::string alert;
    };
    const std::string h = macHome;
    const Case cases[] = {
        {"~/Pictures", (home / "Pictures").string(), ""},
        {"~", home.string(), ""},
        {"Documents/Old", (home / "Documents" / "Old").string(), ""},
        {"./Pictures/../Desktop", (home / "Desktop").string(), ""},
        {"file://" + h + "/Pictures/Summer%202023/", (home / "Pictures" / "Summer 2023").string(), ""},
        {"Nowhere", "", h + "/Nowhere can't be found."},
        {"http://example.com/", "", "http://example.com/ is neither a path nor a file:// address."},
        // The host's spelling of a folder inside the root is no Mac path.
        {(home / "Pictures").string(), "", (home / "Pictures").string() + " can't be found."},
        {"Documents/Elsewhere", "", h + "/Documents/Elsewhere is a link, and links are not followed here."},
        {"~/../../../../..", "", "You can only select files or directories in '/'"},
    };
    for (const Case& c : cases) {
        alerts.clear();
        RootedOpenDialog dialog(foldersPanel(), nullptr);
        typeAndOpen(dialog, c.typed);
        if (c.chosen.empty()) {
            EXPECT_NE(dialog.result(), QDialog::Accepted) << c.typed;
            EXPECT_EQ(alerts, std::vector<std::string>{c.alert}) << c.typed;
            // The alert names what was typed; the field goes back to the folder the list shows.
            EXPECT_EQ(field(dialog), dialog.folder()) << c.typed;
            EXPECT_EQ(dialog.folder(), h) << c.typed;
        } else {
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.typed;
            EXPECT_EQ(dialog.chosenPaths(), std::vector<std::string>{c.chosen}) << c.typed;
            EXPECT_TRUE(alerts.empty()) << c.typed << ": " << (alerts.empty() ? "" : alerts[0]);
        }
    }
}

// Return in the path field opens what it names, once: a refusal is said once.
TEST_F(RootedOpenDialogTest, ReturnInTheFieldOpensOnce) {
    RootedOpenDialog dialog(foldersPanel(), nullptr);
    dialog.show();
    dialog.activateWindow();
    dialog.pathField->setFocus();
    dialog.pathField->selectAll();
    dialog.pathField->insert("Nowhere");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog.pathField, &press);
    EXPECT_EQ(alerts, std::vector<std::string>{macHome + "/Nowhere can't be found."});
    dialog.pathField->selectAll();
    dialog.pathField->insert("~/Pictures");
    QApplication::sendEvent(dialog.pathField, &press);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenPaths(), std::vector<std::string>{(home / "Pictures").string()});
    EXPECT_EQ(alerts.size(), 1u);
}

// A link is listed as one, not as a folder, and refused before it is opened or taken.
TEST_F(RootedOpenDialogTest, LinksAreShownAsLinksAndRefusedBeforeOpening) {
    OpenPanel panel = foldersPanel();
    panel.directoryURL = "file://" + (home / "Documents").string() + "/";
    RootedOpenDialog dialog(panel, nullptr);
    ASSERT_EQ(dialog.folder(), macHome + "/Documents");
    EXPECT_EQ(entry(dialog, "Elsewhere/"), nullptr) << "not shown as a folder";
    EXPECT_EQ(entry(dialog, "Photos/"), nullptr) << "not shown as a folder";
    EXPECT_NE(entry(dialog, "Old/"), nullptr);
    for (const char* name : {"Elsewhere", "Photos"}) {
        alerts.clear();
        QListWidgetItem* link = entry(dialog, name);
        ASSERT_NE(link, nullptr) << name;
        EXPECT_EQ(link->data(RootedOpenDialog::kindRole).toInt(),
                  static_cast<int>(RootedPanelModel::Kind::link));
        const std::string refusal =
            macHome + "/Documents/" + name + " is a link, and links are not followed here.";
        EXPECT_EQ(link->toolTip().toStdString(), refusal);
        dialog.entries->itemActivated(link);
        EXPECT_EQ(alerts, std::vector<std::string>{refusal}) << "double-clicked";
        EXPECT_EQ(dialog.folder(), macHome + "/Documents");
        alerts.clear();
        dialog.entries->setCurrentItem(link);
        dialog.openButton->click();
        EXPECT_EQ(alerts, std::vector<std::string>{refusal}) << "chosen";
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
}
