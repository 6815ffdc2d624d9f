#pragma once
// One configurator per workspace: two of them editing the same projects would
// overwrite each other's changes without a word. The first start claims the
// workspace with a lock file beside Kolvex.xml and listens on a local socket;
// a later start asks it to come to the front and ends. The lock is the
// system's: a configurator that crashed leaves a file whose process is gone,
// which the next start takes over.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

inline constexpr const char* Workspace_Lock_Name = "Kolvex.lock";

// The local socket's name for a workspace: the same for every start in that
// folder by the same user, another for any other folder.
QString Workspace_Server_Name(const std::string& dir_workspace);

class TWorkspace_Claim : public QObject {
    Q_OBJECT
  public:
    enum class TState {
        Owned,    // this start works in the workspace
        Taken,    // another configurator works in it
        Unguarded // no lock could be made there (the folder takes no file): work all the same
    };
    explicit TWorkspace_Claim(const std::string& dir_workspace, QObject* parent = nullptr);
    ~TWorkspace_Claim() override;
    TState State() const { return State_; }

    // Run when another start asks this one to come to the front.
    std::function<void()> On_Called;

  private:
    void Answer(class QLocalSocket* peer);

    TState State_ = TState::Unguarded;
    std::unique_ptr<QLockFile> Lock;
    QLocalServer Server;
};

// Asks the configurator that owns the workspace to come to the front; true
// when it said it did within `wait_ms`.
bool Call_Owner_To_Front(const std::string& dir_workspace, int wait_ms);

// Brings `window` and the dialog it shows, if any, to the front.
void Bring_To_Front(class QWidget* window);

// The longest a later start waits for the owner's answer: the owner answers
// from its event loop, which the version check's request (5 s at most) and
// nothing longer holds up.
inline constexpr int Owner_Answer_Ms = 8000;

class TFKolvexeFirmWare;

// For main(), once the main window has found its workspace: true when this
// start works on (`claim` then holds the workspace and brings the window to
// the front when called). Otherwise the owner was asked to come to the front;
// when it did not answer the user is told, and `exit_code` is what the
// program ends with (0: the other came to the front, 1: it did not). The
// main window is deleted before anything is shown, so nothing it has queued
// runs.
bool Claim_Workspace(std::unique_ptr<TFKolvexeFirmWare>& main_window,
                     std::unique_ptr<TWorkspace_Claim>& claim, int& exit_code,
                     int wait_ms = Owner_Answer_Ms);
