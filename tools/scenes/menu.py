import os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ui import *

C = "Canvas"
def P(*parts): return "/".join(parts)

def arrow_row(prefix, y, win, change_op, name_field_obj, desc_obj, extra_children=()):
    return [
        button(prefix + "Prev", "<", rt((0.5,0.5), pos=(-330, y), size=(70,60)), [call("Menu", "MainMenu", change_op, -1)]),
        obj(prefix + "Name", [rt((0.5,0.5), pos=(0, y), size=(520,60)), text("", 34)]),
        button(prefix + "Next", ">", rt((0.5,0.5), pos=(330, y), size=(70,60)), [call("Menu", "MainMenu", change_op, 1)]),
        obj(prefix + "Description", [rt((0.5,0.5), pos=(0, y-50), size=(700,40)), text("", 20, (0.75,0.75,0.75,1))]),
    ] + list(extra_children)

setup_path = P(C, "SetupWindow")
start_path = P(C, "StartWindow")
result_path = P(C, "ResultWindow")
settings_path = P(C, "SettingsWindow")

setup = obj("SetupWindow", [full(), {"class": "ShowHide"}], active=False, children=
    [obj("Previews", [full()], children=[
        obj("Level0", [rt((0.5,0.5), pos=(-470, 200), size=(160,100)), image((0.2,0.3,0.35,1), False)], active=False),
        obj("Level1", [rt((0.5,0.5), pos=(-470, 200), size=(160,100)), image((0.35,0.2,0.2,1), False)], active=False),
        obj("Enemy0", [rt((0.5,0.5), pos=(470, 60), size=(120,120)), image((0.5,0.45,0.4,1), False)], active=False),
        obj("Enemy1a", [rt((0.5,0.5), pos=(420, 60), size=(90,120)), image((0.45,0.3,0.3,1), False)], active=False),
        obj("Enemy1b", [rt((0.5,0.5), pos=(520, 60), size=(90,120)), image((0.45,0.3,0.3,1), False)], active=False),
    ])]
    + arrow_row("Level", 200, setup_path, "ChangeLevel", None, None, [
        obj("LevelPrice", [rt((0.5,0.5), pos=(200, 150), size=(200,40)), text("", 22, (1,0.85,0.3,1))]),
        button("BuyLevel", "Buy level", rt((0.5,0.5), pos=(470, 150), size=(200,56)), [call("Menu", "MainMenu", "BuyMode", 1)], color=(0.45,0.35,0.1,1)),
        obj("LevelNotEnoughXP", [rt((0.5,0.5), pos=(470, 100), size=(260,40)), text("Not enough XP", 22, (1,0.3,0.3,1))], active=False),
    ])
    + arrow_row("Enemy", 60, setup_path, "ChangeEnemy", None, None, [
        obj("EnemyPrice", [rt((0.5,0.5), pos=(200, 10), size=(200,40)), text("", 22, (1,0.85,0.3,1))]),
        button("BuyEnemy", "Buy enemies", rt((0.5,0.5), pos=(-470, 10), size=(220,56)), [call("Menu", "MainMenu", "BuyMode", 2)], color=(0.45,0.35,0.1,1)),
        obj("EnemyNotEnoughXP", [rt((0.5,0.5), pos=(-470, -40), size=(260,40)), text("Not enough XP", 22, (1,0.3,0.3,1))], active=False),
    ])
    + arrow_row("Difficulty", -80, setup_path, "ChangeDifficulty", None, None)
    + [
        obj("Lock", [rt((0.5,0.5), pos=(0, -140), size=(300,44)), image((0.6,0.1,0.1,0.6), False),
                     ], children=[obj("Label", [full(), text("LOCKED", 26)])], active=False),
        button("Start", "Start", rt((0.5,0.5), pos=(0, -200), size=(300,70)), [call("Menu", "MainMenu", "StartGame")], color=(0.15,0.4,0.2,1)),
        button("Back", "Back", rt((0,0), pivot=(0,0), pos=(40, 40), size=(180,60)),
               [call(setup_path, "ShowHide", "Hide"), call(start_path, "ShowHide", "Show")]),
    ])

start = obj("StartWindow", [full(), {"class": "ShowHide"}], children=[
    obj("Title", [rt((0.5,1), pivot=(0.5,1), pos=(0, -90), size=(900,100)), text("DARKROOM", 72, (0.85,0.85,0.8,1))]),
    button("Play", "Play", rt((0.5,0.5), pos=(0, 40), size=(320,80)),
           [call(start_path, "ShowHide", "Hide"), call(setup_path, "ShowHide", "Show")], color=(0.15,0.4,0.2,1)),
    button("Settings", "Settings", rt((0.5,0.5), pos=(0, -60), size=(320,70)), [call(settings_path, "ShowHide", "Show")]),
    button("Quit", "Quit", rt((0.5,0.5), pos=(0, -150), size=(320,70)), [call("Menu", "MainMenu", "QuitGame")]),
])

result = obj("ResultWindow", [full(), {"class": "ShowHide"}], active=False, children=[
    obj("Panel", [rt((0.5,0.5), size=(640,380)), image((0.08,0.08,0.1,0.95))]),
    obj("Heading", [rt((0.5,0.5), pos=(0, 130), size=(600,60)), text("The run is over", 40)]),
    obj("PlusXp", [rt((0.5,0.5), pos=(0, 50), size=(600,50)), text("+ 0", 36, (1,0.85,0.3,1))]),
    obj("Collected", [rt((0.5,0.5), pos=(0, -10), size=(600,50)), text("You Collect 0 Pictures!", 28)]),
    button("Ok", "OK", rt((0.5,0.5), pos=(0, -120), size=(240,64)),
           [call(result_path, "ShowHide", "Hide"), call(start_path, "ShowHide", "Show")]),
])

def slider(name, y, lo, hi, val):
    return obj(name, [rt((0.5,0.5), pos=(80, y), size=(420,40)), image((0.3,0.3,0.32,1)),
                      {"class": "Slider", "fields": {"minValue": lo, "maxValue": hi, "value": val}}],
               children=[obj("Caption", [rt((0,0.5), pivot=(1,0.5), pos=(-30, 0), size=(260,40)), text(name, 26, align=2)])])

settings = obj("SettingsWindow", [full(), {"class": "ShowHide"}], active=False, children=[
    obj("Panel", [rt((0.5,0.5), size=(900,460)), image((0.08,0.08,0.1,0.97))]),
    obj("Heading", [rt((0.5,0.5), pos=(0, 180), size=(600,60)), text("Settings", 40)]),
    slider("Volume", 90, 0, 1, 1),
    slider("Sensitivity", 10, 0.1, 10, 5),
    button("Apply", "Apply", rt((0.5,0.5), pos=(-220, -110), size=(200,64)), [call("Menu", "MainMenu", "ApplyConfig")], color=(0.15,0.4,0.2,1)),
    button("Reset", "Reset progress", rt((0.5,0.5), pos=(20, -110), size=(240,64)), [call("Menu", "MainMenu", "ClearAllSaves")], color=(0.5,0.15,0.15,1)),
    button("Close", "Close", rt((0.5,0.5), pos=(260, -110), size=(200,64)), [call(settings_path, "ShowHide", "Hide")]),
])

xp = obj("Xp", [rt((1,1), pivot=(1,1), pos=(-30, -24), size=(300,50)), text("0 XP", 30, (1,0.85,0.3,1), align=2)])

canvas = obj(C, [full(), {"class": "CanvasScaler"}], children=[start, setup, result, settings, xp])

def S(p): return P(C, "SetupWindow", p)
menu = obj("Menu", [
    {"class": "MainMenu", "fields": {
        "volumeSlider": P(C, "SettingsWindow", "Volume"),
        "sensitivitySlider": P(C, "SettingsWindow", "Sensitivity"),
        "m_lockImageGameObject": S("Lock"),
        "m_playButton": S("Start"),
        "m_startGameWindow": start_path,
        "m_setupGameWindow": setup_path,
        "m_returnedFormGameWindow": result_path,
        "m_plus_Xp_text": P(result_path, "PlusXp"),
        "m_collectedPicturesCountText": P(result_path, "Collected"),
        "m_loadingSceneName": "Loading",
        "m_levels": [
            {"name": "The Archive", "m_sceneName": "Level1", "m_description": "Eight dark rooms, one way out.",
             "m_levelShowGameobject": S("Previews/Level0"), "m_lockByDefault": False, "m_price": 0},
            {"name": "The Archive at Night", "m_sceneName": "Level1Night", "m_description": "The same rooms. Fewer lights, more pictures.",
             "m_levelShowGameobject": S("Previews/Level1"), "m_lockByDefault": True, "m_price": 500},
        ],
        "m_enemys": [
            {"name": "The Stalker", "m_enemyModeId": 0, "m_description": "One hunter that never gives up.",
             "m_enemyShowGameobject": [S("Previews/Enemy0")], "m_lockByDefault": False, "m_price": 0},
            {"name": "The Twins", "m_enemyModeId": 1, "m_description": "Two of them. They talk to each other.",
             "m_enemyShowGameobject": [S("Previews/Enemy1a"), S("Previews/Enemy1b")], "m_lockByDefault": True, "m_price": 300},
        ],
        "m_difficults": [
            {"name": "Easy", "m_difficultId": 0, "m_description": "They see less and walk slowly."},
            {"name": "Normal", "m_difficultId": 1, "m_description": "A fair hunt."},
            {"name": "Hard", "m_difficultId": 2, "m_description": "They see far and run."},
        ],
        "m_xp_text": P(C, "Xp"),
        "m_levelNameText": S("LevelName"), "m_levelDescriptionText": S("LevelDescription"), "m_levelPriceText": S("LevelPrice"),
        "m_buyLevelIconGO": S("BuyLevel"), "m_level_NotEnoughXP": S("LevelNotEnoughXP"),
        "m_enemyNameText": S("EnemyName"), "m_enemyDescriptionText": S("EnemyDescription"), "m_enemyPriceText": S("EnemyPrice"),
        "m_buyEnemyIconGO": S("BuyEnemy"), "m_enemy_NotEnoughXP": S("EnemyNotEnoughXP"),
        "m_difficultNameText": S("DifficultyName"), "m_difficultDescriptionText": S("DifficultyDescription"),
    }},
    {"class": "MainMenuCutscene", "fields": {
        "m_pictures": ["Pictures/Picture0", "Pictures/Picture1", "Pictures/Picture2"],
        "m_flyAnim": "Fly", "m_idleAnim": "", "m_flyTime": 4.0}},
])

pictures = obj("Pictures", children=[
    obj("Picture%d" % i, [{"class": "MeshRenderer", "fields": {"mesh": "quad", "material": "unlit", "color": c}},
                          {"class": "ClipPlayer", "fields": {"clips": ["clips/MenuPictureFly%d.json" % i], "playAutomatically": False}}],
        position=[-8, 0, 8], scale=[1.2, 0.9, 1])
    for i, c in enumerate([[0.55,0.5,0.45,1], [0.4,0.45,0.5,1], [0.5,0.4,0.4,1]])])

camera = obj("MenuCamera", [{"class": "Camera", "fields": {"fieldOfView": 60, "clearColor": [0.02, 0.02, 0.025, 1]}},
                             {"class": "AudioListener"}], tag="MainCamera")
dump({"objects": [menu, camera, pictures, canvas]}, sys.argv[1])
