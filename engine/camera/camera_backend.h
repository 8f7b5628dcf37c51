#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/bgra_frame.h"
#include "scheduling/serial_queue.h"

namespace morvi {

enum class CameraDeviceType { BuiltInWideAngle, External };

// How the camera's type is written in the camera log.
std::string_view deviceTypeIdentifier(CameraDeviceType type);

// One camera as discovery found it. The unique identifier stays the same across launches for
// the same camera, also on another port; the name is the driver's, in valid UTF-8.
struct CameraDevice {
    std::string uniqueID;
    std::string localizedName;
    CameraDeviceType deviceType = CameraDeviceType::External;
    std::int32_t transportType = 0;
    bool connected = true;
    bool suspended = false;
    // The identifier the same camera had in the older form, so that a choice remembered in that
    // form still finds it; empty when it is the same.
    std::string formerID = {};
};

struct CameraFlags {
    bool connected = false;
    bool suspended = false;

    bool operator==(const CameraFlags&) const = default;
};

// Camera permission, with the values the camera log writes.
enum class CameraAuthorization : std::int32_t {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    Authorized = 3,
};

struct CameraError {
    std::int64_t code = 0;
    std::string domain;
};

// One picture from the camera; empty when the camera delivered a picture that could not be
// read (flagged as broken by the driver, or undecodable). It carries no time: a frame counts
// from the moment the engine takes it.
struct CaptureSample {
    BgraFrame frame;
};

// Where a capture session reports. Everything runs on `queue`, never on the capture thread, and
// nothing more arrives once the session has stopped running. Samples are never queued up: a
// sample the queue has not taken yet is replaced by a newer one and reported as dropped.
struct CaptureDelegate {
    SerialQueue* queue = nullptr;
    std::function<void(const CaptureSample&)> sample;
    std::function<void()> dropped;
    // No error object when the camera could not say what went wrong.
    std::function<void(const std::optional<CameraError>&)> runtimeError;
};

struct CaptureGraph {
    int inputs = 0;
    int outputs = 0;
    int connections = 0;
    std::vector<std::uint32_t> pixelFormats;  // four-character codes the camera offers
};

struct ConnectionFlags {
    bool enabled = false;
    bool active = false;
};

// A capture graph built for one camera: its input, a BGRA output and their video connection.
// Destroying it stops it and releases the camera. Used from one queue at a time.
class CaptureSession {
  public:
    virtual ~CaptureSession() = default;
    virtual CaptureGraph graph() const = 0;
    virtual ConnectionFlags connection() const = 0;
    // Whether it runs afterwards is read from `running`. Starts afresh after a runtime error.
    virtual void startRunning() = 0;
    // Also after a runtime error or when not running; nothing reaches the delegate afterwards
    // when called on the delegate's queue.
    virtual void stopRunning() = 0;
    // False again after a runtime error ended the capture.
    virtual bool running() const = 0;
    // The camera behind it has gone (unplugged, or re-enumerated after a system sleep): the
    // session can never run again and is to be let go, which releases the device; a session
    // built anew reaches the camera when it is back. Not while running.
    virtual bool lost() = 0;
};

// Camera sizes in the order they are tried; the first the camera accepts is taken.
enum class CapturePreset { Hd1280x720, Vga640x480, Medium };

std::string_view presetIdentifier(CapturePreset preset);

// The outcome of building a capture graph, in the order its steps can fail.
struct CaptureConfiguration {
    enum class Result {
        Configured,
        InputNotCreated,    // `inputError` says why
        InputRefused,       // the camera cannot stream
        OutputRefused,      // it offers no picture format that converts to BGRA
        NoVideoConnection,  // no capture buffers could be set up
    };
    Result result = Result::InputNotCreated;
    CameraError inputError;
    // The size that was chosen; set from OutputRefused on (Configured and NoVideoConnection).
    std::string preset;
    std::unique_ptr<CaptureSession> session;  // Configured only
};

class CameraBackend {
  public:
    virtual ~CameraBackend() = default;

    // The connected cameras, in discovery order. Any thread.
    virtual std::vector<CameraDevice> devices() = 0;
    // The camera's flags now; a camera that is gone is not connected.
    virtual CameraFlags flags(const std::string& uniqueID) = 0;
    // Answers on the caller's thread without asking the user.
    virtual CameraAuthorization authorization() = 0;
    // Asks for camera access; the answer may arrive on any thread, also before this returns.
    virtual void requestAccess(std::function<void(bool granted)> answer) = 0;
    // Builds the capture graph; 1280 x 720 is only tried when `detail` is set.
    virtual CaptureConfiguration configure(const CameraDevice& device, bool detail,
                                           CaptureDelegate delegate) = 0;
};

}  // namespace morvi
