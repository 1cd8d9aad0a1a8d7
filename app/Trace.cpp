/*
 * Writes a level run as JSON lines, working out for each active enemy whether the player could
 * have it on screen. Frame and Close do nothing until Open has succeeded. Frame remembers the last
 * scene and phase to number levels and notice their end; a failed write there is only noted, and
 * Close reports it.
 */
#include "app/Trace.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

namespace dr {

// Compares the point's sideways and upward offsets with half the view's width and height at its
// depth. With a 60 degree vertical field of view, a point 10 ahead may be up to 5.77 above or
// below the centre, and at 16:9 up to 10.26 to either side.
bool InsideView(const PlayerView& player, const Vec2& screen, const Vec3& point) {
    const Vec3 to = point - player.eye;
    const float distance = glm::length(to);
    if (distance < 1e-4f) return true;
    const Vec3 forward = glm::normalize(player.look);
    const float ahead = glm::dot(to, forward);
    if (ahead <= 0.f) return false;
    // The camera's frame: right and up across the look.
    Vec3 right = glm::cross(forward, Vec3(0.f, 1.f, 0.f));
    // Looking straight up or down leaves the cross product near zero, which cannot be normalized;
    // any level axis serves then.
    if (glm::length(right) < 1e-4f) right = Vec3(1.f, 0.f, 0.f);
    right = glm::normalize(right);
    const Vec3 up = glm::cross(right, forward);
    const float halfV = std::tan(glm::radians(player.fieldOfView) * 0.5f);
    const float aspect = screen.y > 0.f ? screen.x / screen.y : 16.f / 9.f;
    const float halfH = halfV * aspect;
    return std::fabs(glm::dot(to, right)) <= ahead * halfH && std::fabs(glm::dot(to, up)) <= ahead * halfV;
}

// Closes a file that Close has not ended, with no way to report a failure.
RunTrace::~RunTrace() {
    if (m_file) std::fclose(m_file);
}

bool RunTrace::Open(const std::string& path, std::string& error) {
    m_path = path;
    m_file = std::fopen(path.c_str(), "w");
    if (!m_file) {
        error = "--trace: cannot write the trace '" + path + "' (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

void RunTrace::Frame(const RunView& view, int64_t frame) {
    if (!m_file) return;
    const PlayerView* player = view.Player();
    const RunPhase phase = view.Phase();
    if (!player || phase == RunPhase::Menu || phase == RunPhase::None) return;
    // Checked after the early return, so a menu scene never raises the level number.
    if (view.SceneId() != m_scene) {
        m_scene = view.SceneId();
        ++m_level;
    }
    nlohmann::json line;
    line["frame"] = frame;
    line["t"] = std::round(view.Time() * 1000.0) / 1000.0;
    line["level"] = m_level;
    line["scene"] = view.SceneName();
    line["phase"] = RunPhaseName(phase);
    line["found"] = view.PicturesFound();
    line["needed"] = view.PicturesNeeded();
    line["effect"] = view.LastEffect();
    auto rounded = [](float v) { return std::round(v * 100.f) / 100.f; };
    line["player"] = {{"p", {rounded(player->position.x), rounded(player->position.y), rounded(player->position.z)}},
                      {"crouch", player->crouching},
                      {"run", player->running},
                      {"locked", player->locked}};
    nlohmann::json enemies = nlohmann::json::array();
    const Vec2 screen = view.ScreenSize();
    for (const EnemyView& e : view.Enemies()) {
        if (!e.active) continue;
        const float d = glm::length(e.position - player->position);
        bool onScreen = false;
        // The range runs from eyes to head, unlike d; testing it first spares distant enemies the
        // sight checks.
        if (e.awake && glm::length(e.head - player->eye) <= kTraceSightRange) {
            const Vec3 middle = (e.position + e.head) * 0.5f;
            onScreen = (InsideView(*player, screen, e.head) && view.CanSee(player->eye, e.head, e.id)) ||
                       (InsideView(*player, screen, middle) && view.CanSee(player->eye, middle, e.id));
        }
        enemies.push_back({{"name", e.name}, {"awake", e.awake}, {"state", e.state}, {"d", rounded(d)}, {"onScreen", onScreen}});
    }
    line["enemies"] = std::move(enemies);
    const std::string text = line.dump() + "\n";
    if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size()) m_failed = true;
    // True only on the frame the phase changes, so a lingering end panel does not flush every
    // frame.
    const bool ended = phase != m_lastPhase && (phase == RunPhase::Won || phase == RunPhase::Dead);
    m_lastPhase = phase;
    if (ended && std::fflush(m_file) != 0) m_failed = true;
}

bool RunTrace::Close(std::string& error) {
    if (!m_file) return true;
    // Flushing and closing are separate steps so that the file is closed even when the flush
    // fails.
    const bool flushed = std::fflush(m_file) == 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (m_failed || !flushed || !closed) {
        error = "--trace: the trace '" + m_path + "' could not be written whole";
        return false;
    }
    return true;
}

} // namespace dr
