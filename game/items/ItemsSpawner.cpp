/*
 * Sorts the scene's spawn places into two pools when created, then draws from them without putting
 * anything back, so a place takes at most one item. Pictures draw a place and a template together
 * and may be moved once if the place refuses their effect; pills draw only a place. The pools and
 * the two index members carry state between the steps, so OnCreate must have run before either
 * spawn method.
 */
#include "game/items/ItemsSpawner.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Registry.h"
#include "engine/data/TemplateField.h"

namespace dr {

DR_REGISTER(ItemSpawnPlace, c) {
    c.Field("m_paperSpawnPoint", &ItemSpawnPlace::m_paperSpawnPoint);
    c.Field("m_eyePillsSpawnPoint", &ItemSpawnPlace::m_eyePillsSpawnPoint);
    c.Field("m_refusedPictureEffects", &ItemSpawnPlace::m_refusedPictureEffects);
}

bool ItemSpawnPlace::Refuses(PictureEffectType effect) const {
    return std::find(m_refusedPictureEffects.begin(), m_refusedPictureEffects.end(), effect) !=
           m_refusedPictureEffects.end();
}

DR_REGISTER(ItemsSpawner, c) {
    c.Field("m_maxPillsCount", &ItemsSpawner::m_maxPillsCount);
    c.Field("m_picturesPrefabs", &ItemsSpawner::m_picturesPrefabs);
    c.Field("m_eyePillsPrefab", &ItemsSpawner::m_eyePillsPrefab);
}

namespace {
// The item takes the place's position and rotation and becomes its child, so it moves with it.
Object* SpawnAt(Scene& scene, const Template& tmpl, ItemSpawnPlace* place) {
    Object& at = place->GetObject();
    Object* item = Instantiate(scene, tmpl, at.Position(), at.Rotation());
    if (item) item->SetParent(&at, true);
    return item;
}
} // namespace

void ItemsSpawner::OnCreate() {
    for (ItemSpawnPlace* place : GetScene().FindAll<ItemSpawnPlace>()) {
        // A place marked for both kinds counts as a picture place only, and one marked for neither
        // is ignored.
        if (place->m_paperSpawnPoint)
            m_picturesSpawnPoints.push_back(place);
        else if (place->m_eyePillsSpawnPoint)
            m_eyePillsSpawnPoints.push_back(place);
    }
}

void ItemsSpawner::SpawnPictures(int count) {
    Random& random = GetRandom();
    for (int i = 0; i < count; ++i) {
        // A level asking for more pictures than it has places or pictures places what it can and
        // says so, instead of drawing from an empty list.
        if (m_picturesSpawnPoints.empty() || m_picturesPrefabs.empty()) {
            Log::Warning("ItemsSpawner: " + std::to_string(count - i) + " of " + std::to_string(count) +
                         " pictures not placed: no " +
                         (m_picturesSpawnPoints.empty() ? "picture place" : "picture template") + " left");
            return;
        }
        // The place is drawn before the picture. Both draws come from one random sequence, so
        // swapping them, or adding a draw between them, changes what a given seed produces.
        m_placeIndex = random.Range(0, static_cast<int>(m_picturesSpawnPoints.size()));
        m_pictureIndex = random.Range(0, static_cast<int>(m_picturesPrefabs.size()));
        ItemSpawnPlace* place = m_picturesSpawnPoints[static_cast<size_t>(m_placeIndex)];
        Object* item = SpawnAt(GetScene(), m_picturesPrefabs[static_cast<size_t>(m_pictureIndex)], place);
        // This may change m_placeIndex, so from here on the local place pointer can name a place
        // the picture has left.
        if (item && !place->m_refusedPictureEffects.empty()) MoveIfRefused(*item, random);
        m_picturesPrefabs.erase(m_picturesPrefabs.begin() + m_pictureIndex);
        // Erases by the index as it stands after a possible move. If place 1 was drawn but the
        // picture went to place 3, place 3 is used up and place 1 stays in the pool for a later
        // picture.
        m_picturesSpawnPoints.erase(m_picturesSpawnPoints.begin() + m_placeIndex);
    }
}

// The picture just placed at m_placeIndex carries an effect that place refuses: it goes to a
// place drawn from those that take it (m_placeIndex then names that one).
void ItemsSpawner::MoveIfRefused(Object& item, Random& random) {
    // The component may sit on the root or below it. Without one the effect is unknown and the
    // picture stays where it is.
    const PicturePaper* paper = item.GetComponent<PicturePaper>();
    if (!paper) paper = item.GetComponentInChildren<PicturePaper>();
    ItemSpawnPlace* place = m_picturesSpawnPoints[static_cast<size_t>(m_placeIndex)];
    if (!paper || !place->Refuses(paper->m_pictureEffectType)) return;
    // Holds positions in m_picturesSpawnPoints, not places, so that the one drawn can go straight
    // into m_placeIndex. Of four places where 0 and 2 refuse, it holds 1 and 3, and drawing its
    // entry 1 gives place 3. The present place refuses the effect, so it never appears here.
    std::vector<int> taking;
    for (size_t k = 0; k < m_picturesSpawnPoints.size(); ++k)
        if (!m_picturesSpawnPoints[k]->Refuses(paper->m_pictureEffectType)) taking.push_back(static_cast<int>(k));
    if (taking.empty()) {
        Log::Warning("ItemsSpawner: no picture place left takes the effect of '" + item.Name() + "'; it stays at '" +
                     place->GetObject().Name() + "'");
        return;
    }
    m_placeIndex = taking[static_cast<size_t>(random.Range(0, static_cast<int>(taking.size())))];
    Object& at = m_picturesSpawnPoints[static_cast<size_t>(m_placeIndex)]->GetObject();
    // Let go of the refusing place first, then set the new placement and attach with that
    // placement kept, which leaves the item as SpawnAt would have.
    item.SetParent(nullptr, true);
    item.SetPosition(at.Position());
    item.SetRotation(at.Rotation());
    item.SetParent(&at, true);
}

void ItemsSpawner::SpawnPills() {
    Random& random = GetRandom();
    for (int i = 0; i < m_maxPillsCount; ++i) {
        // With more pills than places the remaining turns do nothing and draw no random number: a
        // maximum of 5 with 3 places gives 3 pills.
        if (m_eyePillsSpawnPoints.empty()) continue;
        m_placeIndex = random.Range(0, static_cast<int>(m_eyePillsSpawnPoints.size()));
        ItemSpawnPlace* place = m_eyePillsSpawnPoints[static_cast<size_t>(m_placeIndex)];
        SpawnAt(GetScene(), m_eyePillsPrefab, place);
        m_eyePillsSpawnPoints.erase(m_eyePillsSpawnPoints.begin() + m_placeIndex);
    }
}

} // namespace dr
