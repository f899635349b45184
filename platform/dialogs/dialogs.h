#pragma once

// The runtime's message boxes. Every box goes through one UserDialogs object: the programs
// install a QMessageBox implementation, tests install a recording fake. In a run without
// messages (Global_run_without_error_messages) no box is shown: the text goes to
// Global_FailureMessage and questions answer with their default.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace lx {

// Modal results, as the suite numbers them.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

enum class BoxIcon { Information, Warning, Error, Question };

// The buttons of a box, as a set of modal results.
enum BoxButton : unsigned {
    bbOk = 1u << 0,
    bbCancel = 1u << 1,
    bbYes = 1u << 2,
    bbNo = 1u << 3,
    bbYesToAll = 1u << 4,
    bbNoToAll = 1u << 5,
    bbIgnore = 1u << 6,
    bbHelp = 1u << 7,
};

struct BoxRequest
{
    QString caption;
    QString text;
    BoxIcon icon = BoxIcon::Information;
    unsigned buttons = bbOk;
    int defaultResult = mrOk;
    int helpContext = 0;
    QObject *owner = nullptr; // the owning form, or none
};

class UserDialogs
{
public:
    virtual ~UserDialogs() = default;
    // Shows one modal box and returns its modal result.
    virtual int show(const BoxRequest &request) = 0;
};

// Installs the dialogs object (ownership passes); null restores the default, which writes the
// text to standard error and answers with the default result.
void SetUserDialogs(std::unique_ptr<UserDialogs> dialogs);
UserDialogs &userDialogs();

// Shows a box unless the run is without messages; then fills Global_FailureMessage and answers
// the request's default result.
int ShowBox(const BoxRequest &request);

// Named boxes of the runtime; each takes the owning form and its subject.
void ErrorMessage(QObject *owner, const QString &text);
void InformationMessage(QObject *owner, const QString &text);
void FailedToRead(QObject *owner, const QString &fileName);
void FailedToSave(QObject *owner, const QString &fileName);
void FailedToFind(QObject *owner, const QString &fileName);
void NotAValidLXFile(QObject *owner, const QString &fileName);
void FormNotFilled(QObject *owner, const QString &what);
void NoXFoundInY(QObject *owner, const QString &x, const QString &y);
// Questions: true on yes.
bool OKToDoX(QObject *owner, const QString &question, int helpContext = 0);
bool AreYouSureYouWantTo(QObject *owner, const QString &what, int helpContext = 0);
// Asks whether the existing fileName may be replaced by a new version; backupKept adds that the
// old version stays as a backup. The default answer (a run without messages) is yesByDefault.
bool OKtoReplaceWithNewVersion(QObject *owner, const QString &fileName, bool backupKept,
                               bool yesByDefault);

} // namespace lx
