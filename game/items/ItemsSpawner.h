#pragma once
// Places a run's picture papers and eye pills at places drawn from the designers' spawn places,
// with the run's seeded random source, so that a seed replays a run and two seeds differ.
// Sits on the game controller's object; the controller asks at the start of a run.
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/SceneFile.h"
#include "game/items/PicturePaper.h" // PictureEffectType

namespace dr {

class Random;

// A place an item may be put; its position and rotation are the item's.
class ItemSpawnPlace : public Component {
public:
    bool m_paperSpawnPoint = false;
    bool m_eyePillsSpawnPoint = false;
    // Picture effects this place never holds (designer-set; empty, the default, refuses none).
    // A picture drawn for the place whose effect is listed goes to another place drawn from
    // those that take it, so that, say, the room the player starts in never holds the card that
    // sets every enemy on them in the first minute. With no place that takes it, it stays.
    std::vector<PictureEffectType> m_refusedPictureEffects;

    bool Refuses(PictureEffectType effect) const;
};

class ItemsSpawner : public Component {
public:
    int m_maxPillsCount = 0;
    std::vector<Template> m_picturesPrefabs;
    Template m_eyePillsPrefab;
    std::vector<ItemSpawnPlace*> m_picturesSpawnPoints;
    std::vector<ItemSpawnPlace*> m_eyePillsSpawnPoints;
    int m_placeIndex = 0;
    int m_pictureIndex = 0;

    void OnCreate() override;

    void SpawnPictures(int count);
    void SpawnPills();

private:
    void MoveIfRefused(Object& item, Random& random);
};

} // namespace dr
