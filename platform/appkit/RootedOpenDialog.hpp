#pragma once
// The open panel's dialog while TIDVEL_ROOT stands for the Mac's "/": it names every folder by the
// Mac path it stands for, starts in the folder it is given (a host path inside the root, or a Mac
// path), offers as places only folders inside the root, and refuses what is typed or chosen
// outside it, links resolved, with the panel's words for that, staying open. The host's own file
// dialog would show host paths and the host's places, and take anything on the machine.
//
// A path typed in the field is a Mac path, or a host path inside the root; a path that names
// nothing inside the root but an item of the host is that item, and so refused.

#include "platform/appkit/OpenPanel.hpp"

#include <QDialog>
#include <QPointer>

#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class RootedOpenDialog : public QDialog {
public:
    RootedOpenDialog(const OpenPanel& settings, QWidget* parent);

    // What the user chose, as host paths, once the dialog has been accepted.
    const std::vector<std::string>& chosenPaths() const { return chosen_; }
    // The folder shown, as its host path.
    const std::string& folder() const { return folder_; }
    // Shows a folder: a host path inside the root. Nothing happens for anything else.
    void showFolder(const std::string& hostPath);

    // The folder's Mac path, or a path the user types.
    QPointer<QLineEdit> pathField;
    // The places inside the root, each holding its host path.
    QPointer<QListWidget> places;
    // The entries of the folder shown, each holding its host path.
    QPointer<QListWidget> entries;
    QPointer<QPushButton> openButton;
    QPointer<QPushButton> cancelButton;

    void accept() override;

private:
    void fillPlaces();
    void fillEntries();
    void entryActivated(QListWidgetItem* item);
    // The host path the field's text names, or "" when it names nothing.
    std::string typedPath() const;
    // Whether the item lies in the root once every link on its way is resolved.
    bool liesInRoot(const std::string& hostPath) const;
    bool takes(const std::string& hostPath) const;
    // Says why a pick outside the root is not taken.
    void refuse() const;

    const OpenPanel settings_;
    const std::string root_;     // as TIDVEL_ROOT names it
    const std::string realRoot_; // links resolved
    std::string folder_;
    std::vector<std::string> chosen_;
};
