#pragma once
// The open panel's dialog while TIDVEL_ROOT stands for the Mac's "/": the widget over
// RootedPanelModel, which decides what it shows and takes. It speaks of Mac paths only, in the
// panel's words: the path field follows the selection and reads what the user types as a Mac
// path, the places lie inside the root, an Up button climbs no higher than "/", links are listed
// as links, and whatever it refuses it says why in an alert, staying open for another pick. The
// host's own file dialog would show host paths and the host's places, and take anything on the
// machine.

#include "platform/appkit/OpenPanel.hpp"
#include "platform/appkit/RootedPanelModel.hpp"

#include <QDialog>
#include <QPointer>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

class RootedOpenDialog : public QDialog {
public:
    RootedOpenDialog(const OpenPanel& settings, QWidget* parent);

    // What the user chose, as host paths, once the dialog has been accepted.
    const std::vector<std::string>& chosenPaths() const { return chosen_; }
    // The folder shown, as its Mac path.
    const std::string& folder() const { return model_.folder(); }
    // Shows a folder given by its Mac path; nothing happens for one the panel does not open.
    void showFolder(const std::string& macPath);

    // The items of the places and entries hold their Mac path, and an entry its kind.
    static constexpr int pathRole = Qt::UserRole;
    static constexpr int kindRole = Qt::UserRole + 1;

    // The panel's message, shown only when it has one.
    QPointer<QLabel> messageLabel;
    // The Mac path of the folder shown or of the entry selected, or a path the user types.
    QPointer<QLineEdit> pathField;
    QPointer<QToolButton> upButton;
    QPointer<QListWidget> places;
    QPointer<QListWidget> entries;
    QPointer<QPushButton> openButton;
    QPointer<QPushButton> cancelButton;

    void accept() override;

private:
    void fillPlaces();
    void fillEntries();
    void entryActivated(QListWidgetItem* item);
    void selectionChanged();
    // Puts a path into the field for the user to see, not as one typed.
    void showInField(const std::string& macPath);
    // What the user typed, resolved; false when it was refused or only changed what is shown.
    bool typedPick(std::vector<std::string>& picks);
    // Says why a pick is not taken.
    void refuse(const RootedPanelModel::Named& named) const;

    const OpenPanel settings_;
    RootedPanelModel model_;
    // Whether the field holds what the user typed rather than what the panel put there.
    bool typed_ = false;
    std::vector<std::string> chosen_;
};
