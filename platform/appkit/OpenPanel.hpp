#pragma once
// A panel in which the user chooses files or folders. It shows as a sheet on a window and answers
// later, through its completion handler on the main thread, so the caller goes on at once; the
// handler is given the answered panel, whose URLs are the choice. It
// runs through a presenter: the application's shows a file dialog (under a root, one that keeps
// inside it); tests install their own that reads the panel's settings, chooses and answers.

#include "platform/appkit/Alert.hpp"
#include "platform/appkit/OpenPanelWords.hpp"

#include <functional>
#include <string>
#include <vector>

class QWidget;

// The Mac's answers of a panel.
constexpr ModalResponse modalResponseCancel = 0;
constexpr ModalResponse modalResponseOK = 1;

class OpenPanel {
public:
    using Completion = std::function<void(ModalResponse response, const OpenPanel& panel)>;
    // Chooses by setting the panel's URLs, and returns the answer.
    using Presenter = std::function<ModalResponse(OpenPanel& panel)>;

    bool allowsMultipleSelection = false;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool showsHiddenFiles = false;
    // The folder the panel opens on, as a file URL text; empty for the panel's own choice.
    std::string directoryURL;
    // The window's title, the default button's text and a line above the list; empty for the
    // platform's own ("Open", "Open", none).
    std::string title;
    std::string prompt;
    std::string message;
    OpenPanelWords words;
    // While TIDVEL_ROOT is set, the panel keeps inside it (see RootedOpenDialog); what it says
    // when something outside is typed or chosen.
    std::string outsideRootMessage;

    // What the user chose, as file URL texts (a folder's ending in "/").
    const std::vector<std::string>& URLs() const { return urls_; }
    // For presenters: the choice the panel answers with.
    void setURLs(std::vector<std::string> urls) { urls_ = std::move(urls); }

    // Shows the panel as a sheet on the window and returns at once; completionHandler runs on the
    // main thread once the user has answered. The panel need not outlive the call. Main thread
    // only.
    void beginSheetModal(QWidget* forWindow, Completion completionHandler) const;

    // Replaces the presenter for every panel; an empty one restores the dialog.
    static void setPresenter(Presenter presenter);

private:
    std::vector<std::string> urls_;
};
