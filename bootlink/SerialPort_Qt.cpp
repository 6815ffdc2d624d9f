#include "BootTimeouts.h"
#include "PortClaim.h"
#include "PortName.h"
#include "SerialPort.h"

#include <QDeadlineTimer>
#include <QSerialPort>

namespace bootlink {

namespace {

class TQt_Serial_Port : public TSerial_Port {
  public:
    bool Open(const std::string& device, const TPort_Settings& settings) override {
        // The device the claim was made on, not Qt's own reading of the name.
        const std::string path = platform::Port_Device_Form(device);
        held_elsewhere_ = false;
        port_.setPortName(QString::fromStdString(path));
        port_.setBaudRate(settings.bit_rate);
        port_.setDataBits(QSerialPort::Data8);
        port_.setParity(QSerialPort::NoParity);
        port_.setStopBits(QSerialPort::OneStop);
        port_.setFlowControl(QSerialPort::NoFlowControl);
        port_.setReadBufferSize(8192);
        if (!port_.open(QIODevice::ReadWrite)) {
            error_ = port_.errorString().toStdString();
            held_elsewhere_ = platform::Port_Locked_Elsewhere(path);
            return false;
        }
        // A pseudo-terminal has no modem lines; a refused DTR is no failure.
        if (settings.raise_dtr)
            port_.setDataTerminalReady(true);
        port_.clearError();
        error_.clear();
        lost_ = false;
        return true;
    }
    void Close() override {
        if (port_.isOpen())
            port_.close();
    }
    // A port whose device went away stays open in Qt; for the link it is gone.
    bool Is_Open() const override { return port_.isOpen() && !lost_; }
    bool Write(std::string_view bytes, const std::atomic<bool>& stop) override {
        if (!port_.isOpen())
            return false;
        if (port_.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            return Failed();
        // Waited in short slices, so a stop request is seen within one poll.
        const QDeadlineTimer deadline(int(Port_Write_Timeout.count()));
        while (port_.bytesToWrite() > 0) {
            if (stop.load() || deadline.hasExpired())
                return Failed();
            port_.waitForBytesWritten(int(Poll_Interval.count()));
            if (Watch_Error())
                return Failed();
        }
        return true;
    }
    std::size_t Bytes_Waiting() override {
        if (!port_.isOpen())
            return 0;
        port_.waitForReadyRead(0);
        Watch_Error();
        return std::size_t(port_.bytesAvailable());
    }
    bool Wait_Readable(std::chrono::milliseconds max) override {
        if (!Is_Open())
            return false;
        if (port_.bytesAvailable() > 0)
            return true;
        port_.waitForReadyRead(int(max.count()));
        Watch_Error();
        return port_.bytesAvailable() > 0;
    }
    std::string Read_All() override {
        if (!port_.isOpen())
            return {};
        const QByteArray b = port_.readAll();
        return std::string(b.constData(), std::size_t(b.size()));
    }
    void Discard_Input() override {
        if (port_.isOpen())
            port_.clear(QSerialPort::Input);
    }
    std::string Error_Text() const override { return error_; }
    bool Held_Elsewhere() const override { return held_elsewhere_; }

  private:
    // True on an error other than a time-out; a vanished device is remembered.
    bool Watch_Error() {
        const QSerialPort::SerialPortError e = port_.error();
        if (e == QSerialPort::ResourceError || e == QSerialPort::PermissionError)
            lost_ = true;
        return e != QSerialPort::NoError && e != QSerialPort::TimeoutError;
    }
    bool Failed() {
        error_ = port_.errorString().toStdString();
        port_.clearError();
        return false;
    }

    QSerialPort port_;
    std::string error_;
    bool lost_ = false;
    bool held_elsewhere_ = false;
};

} // namespace

std::unique_ptr<TSerial_Port> Make_Serial_Port() {
    return std::make_unique<TQt_Serial_Port>();
}

} // namespace bootlink
