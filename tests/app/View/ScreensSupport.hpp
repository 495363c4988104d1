#pragma once
// Shared by the screen tests: the built bundle as the main bundle (its theme table, images and
// localisation folders), a scripted alert presenter and a workspace that records instead of
// starting a file viewer or a browser, rendering a widget to an image, and the open panel's own
// dialog on screen.

#include "app/Controller/Left/LeftTableViewController.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Image.hpp"
#include "platform/appkit/RootedOpenDialog.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/host/HostRoot.hpp"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace screens {

inline const Bundle& builtBundle() {
    static const Bundle bundle = [] {
        auto b = Bundle::atPath(TIDVEL_BUNDLE_DIR);
        if (!b) throw std::runtime_error("the built bundle is missing: build the bundle_resources target");
        return *b;
    }();
    return bundle;
}

// The localisation folder of a code in the built bundle.
inline Bundle languageFolder(const std::string& code) {
    return *Bundle::atPath(builtBundle().resourcePath() + "/" + code + ".lproj");
}

// The texts of a code's table in the built bundle, as the screens show them.
inline std::vector<std::string> tableTexts(const std::string& code) {
    std::vector<std::string> texts;
    auto table = PropertyList::read(builtBundle().resourcePath() + "/" + code + ".lproj/English.strings");
    if (!table || !table->dictionaryValue()) return texts;
    for (const auto& [key, value] : *table->dictionaryValue())
        if (value.stringValue()) texts.push_back(*value.stringValue());
    return texts;
}

// For fixtures whose members read the module table as they are made: a base listed before them
// makes the built bundle the main bundle first.
struct BuiltBundleFirst {
    BuiltBundleFirst() { Bundle::setMain(builtBundle()); }
};

// Records what it is asked to show. Its running applications are those of a fixture process list
// a test points the host root at, and none of the machine's: the user's own browsers do not run
// for a test.
struct RecordingWorkspace : Workspace {
    std::vector<std::string>* calls;
    bool answer;
    RecordingWorkspace(std::vector<std::string>* c, bool a) : calls(c), answer(a) {}
    std::vector<RunningApplication> runningApplications() override {
        if (HostRoot::path().empty()) return {};
        return Workspace::runningApplications();
    }
    bool selectFile(const std::string& path, const std::string& root) override {
        calls->push_back("select " + path + " root=" + root);
        return answer;
    }
    bool open(const std::string& url) override {
        calls->push_back("open " + url);
        return answer;
    }
};

struct ShownAlert {
    std::string message;
    std::string informative;
    std::vector<std::string> buttons;
    AlertStyle style;
    std::string iconName;
};

// Each test starts with the built bundle, no language bundle, alerts answered by `answer` and
// recorded, and a workspace that records.
class ScreenTest : public testing::Test {
protected:
    std::vector<ShownAlert> alerts;
    ModalResponse answer = alertFirstButtonReturn;
    std::vector<std::string> workspaceCalls;
    bool workspaceAnswer = true;

    void SetUp() override {
        Bundle::setMain(builtBundle());
        Image::clearNamedCache();
        LeftTableViewController::languageBundle.reset();
        Alert::setPresenter([this](const Alert& a) {
            alerts.push_back(ShownAlert{a.messageText, a.informativeText, a.buttons(), a.alertStyle,
                                        a.icon ? a.icon->name() : ""});
            return answer;
        });
        Workspace::setShared(std::make_unique<RecordingWorkspace>(&workspaceCalls, true));
    }
    void TearDown() override {
        Alert::setPresenter(nullptr);
        Workspace::setShared(nullptr);
        LeftTableViewController::languageBundle.reset();
    }
    void setWorkspaceAnswer(bool a) {
        Workspace::setShared(std::make_unique<RecordingWorkspace>(&workspaceCalls, a));
    }
};

// The open panel's dialog under the test's root, as a sheet on screen while no presenter stands in
// for it; nothing when none is shown.
inline RootedOpenDialog* shownOpenPanel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<RootedOpenDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// Types into the panel's path field as a user does.
inline void typeInto(RootedOpenDialog& panel, const std::string& text) {
    panel.pathField->setText(QString::fromStdString(text));
    panel.pathField->textEdited(panel.pathField->text());
}

inline QImage render(QWidget& widget, QColor background = Qt::white) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Where screenshots go for a reviewer: <build>/screenshots.
inline std::filesystem::path screenshotPath(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(TIDVEL_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    return dir / name;
}

} // namespace screens
