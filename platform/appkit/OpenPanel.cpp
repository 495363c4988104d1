/*
 * Shows an open panel and delivers its answer later. beginSheetModal takes one of three ways: an
 * installed presenter, run from the main queue; the rooted dialog when a root is set; or a Qt file
 * dialog. Each way works on a copy of the panel, whose URLs become the choice, and passes that
 * copy to the completion handler with the response. The presenter is one setting shared by all
 * panels.
 */
#include "platform/appkit/OpenPanel.hpp"

#include "platform/appkit/RootedOpenDialog.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/URL.hpp"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>

#include <memory>

namespace {

// Starts out empty, which beginSheetModal takes to mean the dialog.
OpenPanel::Presenter& presenter() {
    static OpenPanel::Presenter p;
    return p;
}

// With both flags off this is false, so showDialog falls back to choosing files.
bool foldersOnly(const OpenPanel& panel) {
    return !panel.canChooseFiles && panel.canChooseDirectories;
}

// Qt's dialog chooses files or folders, not both: this one takes what is selected in its list,
// folders included, when the user confirms, where Qt's would open a selected folder.
class FilesAndFoldersDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // Paths taken by the last accept; empty when Qt's own accept handled the confirmation.
    QStringList chosen;

    void accept() override {
        // Qt's accept can leave the dialog open, so accept may run again and must not keep paths
        // from an earlier try.
        chosen.clear();
        for (auto* view : findChildren<QAbstractItemView*>()) {
            if (!view->isVisible() || !view->selectionModel()) continue;
            for (const QModelIndex& index : view->selectionModel()->selectedRows())
                chosen.push_back(index.data(QFileSystemModel::FilePathRole).toString());
            // One view is enough; going on could add picks from another list.
            if (!chosen.isEmpty()) break;
        }
        // With nothing selected, Qt's accept deals with what was typed in the name field.
        if (chosen.isEmpty()) {
            QFileDialog::accept();
            return;
        }
        QDialog::accept();
    }
};

// Under a root, the dialog that keeps inside it, window-modal over the window.
void showRootedDialog(const OpenPanel& settings, QWidget* forWindow, OpenPanel::Completion done) {
    auto* dialog = new RootedOpenDialog(settings, forWindow);
    // Nothing else keeps the pointer, so the dialog frees itself once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose, true);
    dialog->setWindowModality(forWindow ? Qt::WindowModal : Qt::ApplicationModal);
    // The caller's panel may be gone by the time the user answers, so the handler fills in and
    // passes on this copy.
    auto answered = std::make_shared<OpenPanel>(settings);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answered, done](int result) {
        std::vector<std::string> urls;
        if (result == QDialog::Accepted)
            for (const std::string& path : dialog->chosenPaths())
                urls.push_back(URL::fileURLWithPath(path, QFileInfo(QString::fromStdString(path)).isDir())
                                   .absoluteString());
        // Also done on cancel, where the empty list clears any URLs copied along with the
        // settings.
        answered->setURLs(std::move(urls));
        if (done) done(result == QDialog::Accepted ? modalResponseOK : modalResponseCancel, *answered);
    });
    dialog->open();
}

// A window-modal dialog over the window: the sheet of this platform.
void showDialog(const OpenPanel& settings, QWidget* forWindow, OpenPanel::Completion done) {
    if (!HostPaths::root().empty()) {
        showRootedDialog(settings, forWindow, std::move(done));
        return;
    }
    const bool both = settings.canChooseFiles && settings.canChooseDirectories;
    QFileDialog* dialog = both ? new FilesAndFoldersDialog(forWindow) : new QFileDialog(forWindow);
    dialog->setAttribute(Qt::WA_DeleteOnClose, true);
    // The accept override reads Qt's own list widgets, which a native dialog would not have.
    if (both) dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    if (settings.showsHiddenFiles) dialog->setFilter(dialog->filter() | QDir::Hidden);
    dialog->setWindowTitle(
        QString::fromStdString(settings.title.empty() ? settings.words.open : settings.title));
    dialog->setLabelText(
        QFileDialog::Accept,
        QString::fromStdString(settings.prompt.empty() ? settings.words.open : settings.prompt));
    dialog->setLabelText(QFileDialog::Reject, QString::fromStdString(settings.words.cancel));
    if (foldersOnly(settings)) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog->setFileMode(settings.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                             : QFileDialog::ExistingFile);
    }
    // When the text gives no URL, the dialog keeps its own starting folder.
    if (auto start = URL::string(settings.directoryURL))
        dialog->setDirectory(QString::fromStdString(start->path()));
    dialog->setWindowModality(forWindow ? Qt::WindowModal : Qt::ApplicationModal);
    auto answered = std::make_shared<OpenPanel>(settings);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answered, done](int result) {
        std::vector<std::string> urls;
        if (result == QDialog::Accepted) {
            const auto* mixed = dynamic_cast<FilesAndFoldersDialog*>(dialog);
            // Falls back to Qt's selection for a plain dialog, or when accept found nothing
            // selected in the list.
            const QStringList files =
                mixed && !mixed->chosen.isEmpty() ? mixed->chosen : dialog->selectedFiles();
            // The disk is asked whether each path is a folder, since that decides if its URL ends
            // in "/".
            for (const QString& file : files)
                urls.push_back(
                    URL::fileURLWithPath(file.toStdString(), QFileInfo(file).isDir()).absoluteString());
        }
        // With multiple selection off, three paths, say, are cut to the first.
        if (!answered->allowsMultipleSelection && urls.size() > 1) urls.resize(1);
        answered->setURLs(std::move(urls));
        if (done) done(result == QDialog::Accepted ? modalResponseOK : modalResponseCancel, *answered);
    });
    dialog->open();
}

} // namespace

void OpenPanel::beginSheetModal(QWidget* forWindow, Completion completionHandler) const {
    if (!presenter()) {
        showDialog(*this, forWindow, std::move(completionHandler));
        return;
    }
    // As the dialog's does, the answer comes from the event loop after this call has returned.
    auto panel = std::make_shared<OpenPanel>(*this);
    DispatchQueue::main().async([panel, completionHandler] {
        // The presenter is looked up again when the block runs; if it was removed in the meantime,
        // the answer is cancel.
        const ModalResponse response = presenter() ? presenter()(*panel) : modalResponseCancel;
        if (completionHandler) completionHandler(response, *panel);
    });
}

void OpenPanel::setPresenter(Presenter p) {
    presenter() = std::move(p);
}
