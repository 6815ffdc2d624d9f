#pragma once
// The Modbus monitor: reads every register the open project maps from a
// converter (RTU, the project's line settings, editable) or from the virtual
// converter (Modbus TCP), and shows per register its address, the master's
// number, the frame and bytes it comes from, its value and how long ago it
// changed. A transmit register can be written after a question. The reading
// runs on TModbus_Poller's thread; this window only shows its snapshots.
#include "ULocalized.h"
#include "UModbus_Poller.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;

class TFModbus_Monitor : public QDialog, public TLocalized {
    Q_OBJECT
  public:
    explicit TFModbus_Monitor(QWidget* parent = nullptr);
    ~TFModbus_Monitor() override;
    void Set_Lang() override;

    // Reads the mapping of `dir` (a project or a bank folder) into the table
    // and the line settings; false (and a message) when it cannot be read.
    bool Load(const std::string& dir);
    void Start();
    void Stop();
    bool Running() const { return poller_ != nullptr; }
    // Shows what the poller holds now (the timer does it 4 times a second).
    void Refresh();

    QRadioButton* RB_Serial;
    QRadioButton* RB_Tcp;
    QComboBox* CB_Port;
    QComboBox* CB_Baud;
    QComboBox* CB_Parity;
    QLineEdit* E_Slave;
    QLineEdit* E_Tcp;
    QCheckBox* CB_Input;
    QPushButton* Btn_Start;
    QPushButton* Btn_Write;
    QLabel* L_Link;
    QTableWidget* Grid;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

  private:
    struct TRow {
        std::uint16_t address;
        bool transmit;
        QString frame; // CobID and mnemonic
        QString bytes;
    };
    void Write_Register();
    void Fit_Columns();
    std::vector<TRow> rows_;
    std::unique_ptr<TModbus_Poller> poller_;
    QTimer* timer_;
};
