/*
 * Opens an SDL window with an OpenGL context and turns SDL's event queue into the engine's
 * platform events. Create tries desktop GL first, then ES, and repeats both with a hidden window
 * if the visible one cannot be opened. Window, context and open controllers live in Impl, whose
 * destructor releases them in dependency order, so an early return from Create also cleans up.
 * PollEvents converts pointer positions through Mapping, and opens and closes controllers as their
 * device events arrive.
 */
#include "engine/render/RenderContext.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/detail/Gl.h"

namespace dr {

// Owns every SDL handle of the context. Members are filled in step by step during Create, so the
// destructor must cope with any of them still being unset.
struct RenderContext::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool offscreen = false;
    bool gles = false; // an OpenGL ES context
    bool pads = false; // the game-controller subsystem is up
    // Keyed by instance id because button, axis and removal events carry that id, whereas a device
    // index is only meaningful when a pad is added.
    std::unordered_map<SDL_JoystickID, SDL_GameController*> controllers; // open, by instance id

    ~Impl()
    {
        // Controllers are closed before their subsystem stops, and the context goes before the
        // window it was made for.
        for (auto& [id, pad] : controllers) SDL_GameControllerClose(pad);
        if (pads) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        // SDL counts subsystem starts. A failed OpenWindow has already stopped video and left both
        // handles null, so this test avoids stopping it twice.
        if (window || context) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
};

namespace {

// A variable that is set but empty counts as absent. One usable display, X11 or Wayland, is enough
// for a windowed run.
bool NoDisplayReachable()
{
#ifdef __EMSCRIPTEN__
    return false; // the page's canvas is the display
#endif
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (!x11 || !*x11) && (!wayland || !*wayland);
}

// "Left Shift" -> "LeftShift": names without spaces are easier to write in bindings files.
std::string KeyName(SDL_Scancode code)
{
    // Works from the scancode, so a name stands for a physical key whatever the keyboard layout. A
    // key SDL has no name for gives an empty string, which PollEvents drops.
    std::string name;
    for (const char* c = SDL_GetScancodeName(code); c && *c; ++c)
        if (*c != ' ') name.push_back(*c);
    return name;
}

MouseButton ToButton(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    case SDL_BUTTON_X1: return MouseButton::Extra1;
    case SDL_BUTTON_X2: return MouseButton::Extra2;
    // Further buttons are still reported by PollEvents, with None as their button.
    default: return MouseButton::None;
    }
}

// SDL's controller layout names, as the input layer spells them.
const char* PadButtonName(Uint8 button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return "A";
    case SDL_CONTROLLER_BUTTON_B: return "B";
    case SDL_CONTROLLER_BUTTON_X: return "X";
    case SDL_CONTROLLER_BUTTON_Y: return "Y";
    case SDL_CONTROLLER_BUTTON_BACK: return "Back";
    case SDL_CONTROLLER_BUTTON_GUIDE: return "Guide";
    case SDL_CONTROLLER_BUTTON_START: return "Start";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "LeftStick";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "RightStick";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "LeftShoulder";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "RightShoulder";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "DpadUp";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "DpadDown";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "DpadLeft";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "DpadRight";
    // Null tells PollEvents to drop the event, so buttons not listed here never reach the input
    // layer.
    default: return nullptr;
    }
}

// Axis name and value in the input layer's frame: sticks -1..1 with +y up, triggers 0..1.
const char* PadAxis(Uint8 axis, Sint16 raw, float& value)
{
    // The raw range is lopsided: 32767 maps to exactly 1, but -32768 would give slightly less than
    // -1, so it is clamped.
    const float v = std::max(-1.0f, float(raw) / 32767.0f);
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: value = v; return "LeftX";
    // A stick pushed fully up reads -32768, becomes -1 after the clamp and leaves here as +1.
    case SDL_CONTROLLER_AXIS_LEFTY: value = -v; return "LeftY"; // SDL counts down
    case SDL_CONTROLLER_AXIS_RIGHTX: value = v; return "RightX";
    case SDL_CONTROLLER_AXIS_RIGHTY: value = -v; return "RightY";
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: value = std::max(0.0f, v); return "TriggerLeft";
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: value = std::max(0.0f, v); return "TriggerRight";
    default: return nullptr;
    }
}

} // namespace

RenderContext::RenderContext(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
// Defaulted here and not in the header because destroying the unique_ptr needs the complete Impl.
RenderContext::~RenderContext() = default;

namespace {

// Starts video with the given driver and opens the window + context. On failure everything it
// started is shut again and the reason is in `error`.
bool OpenWindow(RenderContext::Impl& impl, const RenderOptions& options, bool offscreen, bool gles, std::string& error)
{
    // The driver is chosen at SDL_Init, so the hint has to be in place before it. An explicit
    // SDL_VIDEODRIVER in the environment still wins for the windowed case (e.g. "x11" or "wayland").
    const char* envDriver = std::getenv("SDL_VIDEODRIVER");
    const char* driver = offscreen ? "offscreen" : (envDriver ? envDriver : "");
    // Override priority makes this value win over the environment variable, which is why the
    // variable is read by hand above. It is also set again on each attempt, so the offscreen retry
    // replaces the earlier driver.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start video: ") + SDL_GetError();
        return false;
    }
    // Attributes apply to windows and contexts made afterwards, so they must be set before
    // SDL_CreateWindow. The request is 3.0 with the ES profile or 3.3 with the core profile.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

    // High-DPI support means the drawable can have more pixels than the window has units, which is
    // why Mapping reports both sizes.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (offscreen) flags |= SDL_WINDOW_HIDDEN;
    impl.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   options.width, options.height, flags);
    if (!impl.window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
    } else {
        impl.context = SDL_GL_CreateContext(impl.window);
        if (!impl.context)
            error = std::string(gles ? "cannot create an OpenGL ES 3.0 context: " : "cannot create an OpenGL 3.3 core context: ") +
                    SDL_GetError();
    }
    // One cleanup path serves both failures, since a missing window also leaves the context null.
    // Clearing the window pointer and stopping video lets the caller try again with the same Impl.
    if (!impl.context) {
        if (impl.window) SDL_DestroyWindow(impl.window);
        impl.window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    const char* current = SDL_GetCurrentVideoDriver();
    // The driver is asked for as well, because SDL_VIDEODRIVER can select the offscreen one even
    // for a windowed request.
    impl.offscreen = offscreen || (current && std::string(current) == "offscreen");
    return true;
}

} // namespace

// Up to four attempts are made: windowed desktop GL, windowed ES, hidden desktop GL, hidden ES.
// Asking for ES removes the desktop attempts, and starting offscreen removes the windowed ones.
std::unique_ptr<RenderContext> RenderContext::Create(const RenderOptions& options)
{
    if (options.width < 1 || options.height < 1) {
        Log::Error("RenderContext: window size must be at least 1x1, got " + std::to_string(options.width) +
                   "x" + std::to_string(options.height));
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    const bool offscreen = options.offscreen || NoDisplayReachable();
    std::string error;
    // Desktop OpenGL unless ES is asked for; ES where only ES can be had.
    auto open = [&](bool hidden) {
        if (OpenWindow(*impl, options, hidden, options.gles, error)) return true;
        if (options.gles) return false;
        // The ES failure text is kept apart so that `error` still holds the desktop reason, which
        // is what the callers below log.
        std::string esError;
        if (!OpenWindow(*impl, options, hidden, true, esError)) return false;
        Log::Info("RenderContext: " + error + "; using OpenGL ES 3.0");
        return true;
    };
    if (!open(offscreen)) {
        if (offscreen) {
            Log::Error("RenderContext: " + error);
            return nullptr;
        }
        // A windowed run on a machine whose display cannot be opened still runs, hidden.
        Log::Warning("RenderContext: " + error + "; falling back to an offscreen window");
        // A second failure overwrites `error`, so the message below gives the reason from the
        // offscreen attempt; the windowed reason was logged just above.
        if (!open(true)) {
            Log::Error("RenderContext: " + error);
            return nullptr;
        }
    }
    // The version and string queries below act on the current context, so it has to be made
    // current first.
    SDL_GL_MakeCurrent(impl->window, impl->context);
    detail::NextContextGeneration();
    // Asked of the live context, not copied from the options, because the fallback may have
    // produced ES without it being requested.
    impl->gles = !epoxy_is_desktop_gl();
    // epoxy reports major * 10 + minor, so 33 is version 3.3 and 30 is 3.0. A desktop context
    // reporting 32 is turned down here.
    if (epoxy_gl_version() < (impl->gles ? 30 : 33)) {
        Log::Error(std::string("RenderContext: ") + (impl->gles ? "OpenGL ES 3.0" : "OpenGL 3.3") +
                   " or newer is required, got " + std::to_string(epoxy_gl_version()));
        return nullptr; // Impl's destructor closes the context, the window and video
    }
    if (impl->gles) {
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        Log::Info(std::string("RenderContext: drawing with ") + (version ? version : "OpenGL ES"));
    }
    // The interval is set in either case, 0 turning vsync off. A failure is only worth a warning
    // if vsync was wanted and there is a visible window.
    if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync && !impl->offscreen)
        Log::Warning("RenderContext: vsync is not available");
    // Pads plugged in now arrive as "device added" events, later ones the same way. Without the
    // subsystem the game still plays on keyboard, mouse and touch.
    if (!impl->offscreen) {
        // Kept as a flag so the destructor stops only a subsystem that started, and PollEvents
        // opens pads only when it is running.
        impl->pads = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (!impl->pads) Log::Warning(std::string("RenderContext: no game controller support: ") + SDL_GetError());
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<RenderContext>(new RenderContext(std::move(impl)));
}

// Reads both sizes afresh at each call, as a resize or a move to a display with another scale can
// change either of them.
PointerMapping RenderContext::Mapping() const
{
    PointerMapping m;
    SDL_GetWindowSize(m_impl->window, &m.windowWidth, &m.windowHeight);
    SDL_GL_GetDrawableSize(m_impl->window, &m.drawableWidth, &m.drawableHeight);
    return m;
}

// Drains the SDL queue, adding to `out` without clearing it. Inside the switch, `break` leads to
// the push at the bottom of the loop, while `continue` drops the event and fetches the next one.
void RenderContext::PollEvents(std::vector<PlatformEvent>& out)
{
    const PointerMapping map = Mapping();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        PlatformEvent ev;
        switch (e.type) {
        case SDL_QUIT:
            ev.type = PlatformEventType::Quit;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            ev.type = e.type == SDL_KEYDOWN ? PlatformEventType::KeyDown : PlatformEventType::KeyUp;
            ev.key = KeyName(e.key.keysym.scancode);
            ev.repeat = e.key.repeat != 0;
            // Bindings refer to keys by name, so a nameless key is of no use to them.
            if (ev.key.empty()) continue;
            break;
        case SDL_MOUSEMOTION:
            // Touch screens also synthesise mouse events; the finger events already cover them.
            if (e.motion.which == SDL_TOUCH_MOUSEID) continue;
            ev.type = PlatformEventType::MouseMove;
            map.FromWindow(float(e.motion.x), float(e.motion.y), ev.x, ev.y);
            // Motion is converted separately from position because it is a difference between two
            // points, not a place in the window.
            map.MotionFromWindow(float(e.motion.xrel), float(e.motion.yrel), ev.dx, ev.dy);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touch screens also synthesise mouse events; the finger events already cover them.
            if (e.button.which == SDL_TOUCH_MOUSEID) continue;
            ev.type = e.type == SDL_MOUSEBUTTONDOWN ? PlatformEventType::MouseButtonDown
                                                    : PlatformEventType::MouseButtonUp;
            ev.button = ToButton(e.button.button);
            map.FromWindow(float(e.button.x), float(e.button.y), ev.x, ev.y);
            break;
        case SDL_MOUSEWHEEL: {
            ev.type = PlatformEventType::MouseWheel;
            // With flipped ("natural") scrolling SDL delivers the values reversed, so multiplying
            // by -1 restores them: -1 becomes 1.
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            ev.wheelX = e.wheel.preciseX * flip;
            ev.wheelY = e.wheel.preciseY * flip;
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            ev.type = e.type == SDL_FINGERDOWN   ? PlatformEventType::FingerDown
                      : e.type == SDL_FINGERUP ? PlatformEventType::FingerUp
                                               : PlatformEventType::FingerMove;
            ev.fingerId = int64_t(e.tfinger.fingerId);
            // SDL gives finger positions as fractions of the window, 0 to 1, so they need a
            // different conversion from the mouse's window units.
            map.FromNormalised(e.tfinger.x, e.tfinger.y, ev.x, ev.y);
            map.MotionFromNormalised(e.tfinger.dx, e.tfinger.dy, ev.dx, ev.dy);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // `which` is a device index here; the pad's events name its instance id.
            if (m_impl->pads && SDL_IsGameController(e.cdevice.which)) {
                if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                    // A pad can be announced more than once. SDL counts opens of the same
                    // controller, so a failed insert gives back the extra open and leaves the
                    // stored handle valid.
                    if (!m_impl->controllers.emplace(id, pad).second) SDL_GameControllerClose(pad);
                }
            }
            // Opening a pad is handled entirely here; the caller first hears of it through its
            // buttons or axes.
            continue;
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = m_impl->controllers.find(e.cdevice.which);
            if (it != m_impl->controllers.end()) {
                SDL_GameControllerClose(it->second);
                m_impl->controllers.erase(it);
            }
            // Sent even when the id was not in the map, so the caller learns of each removal SDL
            // reports.
            ev.type = PlatformEventType::PadRemoved;
            ev.padId = int(e.cdevice.which);
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const char* name = PadAxis(e.caxis.axis, e.caxis.value, ev.value);
            // PadAxis sets ev.value only for an axis it knows, and a null name drops the others.
            if (!name) continue;
            ev.type = PlatformEventType::PadAxis;
            ev.padId = int(e.caxis.which);
            ev.padControl = name;
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const char* name = PadButtonName(e.cbutton.button);
            if (!name) continue;
            ev.type = e.type == SDL_CONTROLLERBUTTONDOWN ? PlatformEventType::PadButtonDown
                                                         : PlatformEventType::PadButtonUp;
            ev.padId = int(e.cbutton.which);
            ev.padControl = name;
            break;
        }
        case SDL_WINDOWEVENT:
            // SIZE_CHANGED covers resizes by the user and by the program alike; other window
            // events are dropped.
            if (e.window.event != SDL_WINDOWEVENT_SIZE_CHANGED) continue;
            ev.type = PlatformEventType::WindowResized;
            // The event itself carries window units, so the drawable size is queried to report
            // pixels.
            SDL_GL_GetDrawableSize(m_impl->window, &ev.width, &ev.height);
            break;
        default:
            continue;
        }
        out.push_back(std::move(ev));
    }
}

void RenderContext::Present() { SDL_GL_SwapWindow(m_impl->window); }

glm::ivec2 RenderContext::Size() const
{
    glm::ivec2 size(0);
    SDL_GL_GetDrawableSize(m_impl->window, &size.x, &size.y);
    return size;
}

void RenderContext::SetRelativeMouse(bool enabled)
{
    // Only a failure to switch the mode on is logged; a failed switch-off passes silently.
    if (SDL_SetRelativeMouseMode(enabled ? SDL_TRUE : SDL_FALSE) != 0 && enabled)
        Log::Warning(std::string("RenderContext: relative mouse mode unavailable: ") + SDL_GetError());
}

// Asks SDL instead of keeping a flag, so the answer stays right even when enabling failed.
bool RenderContext::RelativeMouse() const { return SDL_GetRelativeMouseMode() == SDL_TRUE; }

bool RenderContext::IsOffscreen() const { return m_impl->offscreen; }

bool RenderContext::IsGles() const { return m_impl->gles; }

std::string RenderContext::RendererName() const
{
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString may return null, which must not reach std::string, so that case becomes an empty
    // name.
    return name ? name : "";
}

} // namespace dr
