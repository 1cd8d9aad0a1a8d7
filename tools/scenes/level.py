import os, sys, json
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ui import *
out = sys.argv[1]
C = "Canvas"
def P(*p): return "/".join(p)
HUD = P(C, "HUD")

INTRO = ("They locked the archive at nine. I stayed.\n"
         "Somewhere in these rooms are the pictures that prove what happened here.\n"
         "Find every one of them, then get out. And keep the light low.")

def vbutton(name, label, rtc, vname):
    me = P(HUD, name)
    return obj(name, [rtc, image((1,1,1,0.25), sprite="circle"), {"class": "ButtonControll", "fields": {"Name": vname}},
                      {"class": "PointerEventTrigger", "fields": {
                          "onPointerDown": [call(me, "ButtonControll", "SetDownState")],
                          "onPointerUp": [call(me, "ButtonControll", "SetUpState")]}}],
               children=[obj("Label", [full(), text(label, 22)])])

hud = obj("HUD", [full()], children=[
    # Under every other control: a finger dragged anywhere else on the screen looks around.
    obj("LookArea", [full(), image((0,0,0,0)), {"class": "TouchLookArea"}]),
    obj("Joystick", [rt((0,0), pos=(200, 200), size=(240,240)), image((1,1,1,0.35), sprite="ring"), {"class": "JoystickControll"}],
        children=[obj("Handle", [rt((0.5,0.5), size=(100,100)), image((1,1,1,0.45), False, sprite="circle")])]),
    vbutton("Interact", "Use", rt((1,0), pos=(-150, 170), size=(140,140)), "Interact"),
    vbutton("Run", "Run", rt((1,0), pos=(-320, 110), size=(110,110)), "Run"),
    vbutton("Crouch", "Crouch", rt((1,0), pos=(-150, 340), size=(110,110)), "Crouch"),
    vbutton("Pause", "II", rt((1,1), pos=(-70, -70), size=(90,90)), "Pause"),
    obj("Tip", [rt((0.5,0), pos=(0, 120), size=(900,50)), text("", 26)]),
    obj("PictureCounter", [rt((0,1), pivot=(0,1), pos=(30, -30), size=(300,50)), text("0/0", 32, align=0)]),
    obj("EyePills", [rt((0,1), pivot=(0,1), pos=(30, -80), size=(300,40)), text("0", 26, align=0)]),
])

def panel(name, title, buttons, active=False):
    return obj(name, [full(), image((0,0,0,0.75))], active=active, children=
               [obj("Title", [rt((0.5,0.5), pos=(0, 160), size=(800,80)), text(title, 48)])] + buttons)

pause = panel("PausePanel", "Paused", [
    button("Resume", "Resume", rt((0.5,0.5), pos=(0, 60), size=(320,70)), [call("GameController", "GameControll", "PauseGame")]),
    obj("Volume", [rt((0.5,0.5), pos=(80, -20), size=(360,36)), image((0.3,0.3,0.32,1)),
                   {"class": "Slider", "fields": {"minValue": 0, "maxValue": 1, "value": 1}}],
        children=[obj("Caption", [rt((0,0.5), pivot=(1,0.5), pos=(-20, 0), size=(220,36)), text("Volume", 24, align=2)])]),
    obj("Sensitivity", [rt((0.5,0.5), pos=(80, -70), size=(360,36)), image((0.3,0.3,0.32,1)),
                        {"class": "Slider", "fields": {"minValue": 0.1, "maxValue": 10, "value": 5}}],
        children=[obj("Caption", [rt((0,0.5), pivot=(1,0.5), pos=(-20, 0), size=(220,36)), text("Sensitivity", 24, align=2)])]),
    button("Apply", "Apply", rt((0.5,0.5), pos=(0, -130), size=(240,60)), [call("GameController", "GameControll", "ConfigureApply")]),
    # Leaving from the pause menu: resume first so the menu does not open frozen.
    button("MainMenu", "Main Menu", rt((0.5,0.5), pos=(0, -220), size=(320,70)),
           [call("GameController", "GameControll", "PauseGame"), call("GameController", "GameControll", "MainMenuExit", 2)]),
])
over = panel("GameOverPanel", "You were caught", [
    button("Exit", "Main Menu", rt((0.5,0.5), pos=(0, -40), size=(320,70)), [call("GameController", "GameControll", "MainMenuExit", 1)])])
win = panel("GameWinPanel", "You escaped", [
    button("Exit", "Continue", rt((0.5,0.5), pos=(0, -40), size=(320,70)), [call("GameController", "GameControll", "MainMenuExit", 2)])])
eyes = panel("EnemyEyesPanel", "", [])
cams = panel("VidecamPanel", "", [obj("RoomName", [rt((0.5,1), pivot=(0.5,1), pos=(0, -30), size=(600,50)), text("", 30)])])
cutscene = obj("CutscenePanel", [full(), image((0,0,0,1))], children=[
    obj("Text", [rt((0.5,0.5), pos=(0, 40), size=(1000,400)), text("", 28, (0.85,0.85,0.8,1), align=0)]),
    button("Skip", "Skip", rt((1,0), pos=(-140, 80), size=(200,70)), [call("GameController", "GameControll", "SkipCutscene")]),
])
fade = obj("Fade", [full(), image((0,0,0,1), False), {"class": "ClipPlayer", "fields": {
    "clips": ["clips/FadeIn.json", "clips/FadeOut.json"], "playAutomatically": False}}])

canvas = obj(C, [full(), {"class": "CanvasScaler"}], children=[hud, pause, over, win, eyes, cams, cutscene, fade])

controller = obj("GameController", [{"class": "GameControll", "fields": {
    "m_mobileTouchInput": False,
    "m_loadingSceneName": "Loading", "m_mainMenuSceneName": "MainMenu",
    "m_difficultyModes": [
        {"name": "Easy", "m_DifficultyModeId": 0, "m_XP_Multiplayer": 0.5, "m_enemySeeDistance": 8, "m_enemyMoveSpeed": 1.4, "m_enemyLostTime": 4, "m_enemyFOV": [50, 40]},
        {"name": "Normal", "m_DifficultyModeId": 1, "m_XP_Multiplayer": 1.0, "m_enemySeeDistance": 12, "m_enemyMoveSpeed": 1.9, "m_enemyLostTime": 7, "m_enemyFOV": [65, 50]},
        {"name": "Hard", "m_DifficultyModeId": 2, "m_XP_Multiplayer": 1.5, "m_enemySeeDistance": 16, "m_enemyMoveSpeed": 2.6, "m_enemyLostTime": 10, "m_enemyFOV": [80, 60]}],
    "m_enemyModes": [
        {"name": "The Stalker", "m_enemyModeId": 0, "m_enemys": ["Enemies/Stalker"]},
        {"name": "The Twins", "m_enemyModeId": 1, "m_enemys": ["Enemies/TwinA", "Enemies/TwinB"]}],
    "m_eyesPillsCountText": P(HUD, "EyePills"),
    "m_maxWatchTime": 10,
    "videcamControllPanel": P(C, "VidecamPanel"), "m_videcamRoomNameText": P(C, "VidecamPanel/RoomName"),
    "fadeScreen": P(C, "Fade"), "fadeOutAnimName": "FadeOut", "fadeInAnimName": "FadeIn",
    "enemyEyesControllPanel": P(C, "EnemyEyesPanel"), "gameControllPanel": HUD,
    "pausePanel": P(C, "PausePanel"), "gameOverPanel": P(C, "GameOverPanel"), "gameWinPanel": P(C, "GameWinPanel"),
    "volumeSlider": P(C, "PausePanel/Volume"), "sensitivitySlider": P(C, "PausePanel/Sensitivity"),
    "m_TipText": P(HUD, "Tip"), "m_TipShowTime": 3,
    "m_currentPapersCountText": P(HUD, "PictureCounter"),
    "m_needPicturesCount": 6,
    "m_cutsceneText": INTRO, "m_cutscenePanel": P(C, "CutscenePanel"), "m_printSpeed": 0.04,
    "m_cutsceneTextArea": P(C, "CutscenePanel/Text"),
    "m_printSound": ["sounds/key1.wav", "sounds/key2.wav", "sounds/key3.wav"], "m_printSpaceSound": "sounds/space.wav",
}}])

player = obj("Player", [{"class": "PlayerController", "fields": {
    "gameControll": "GameController", "cameraTransform": "Player/Camera", "mouseSensetivity": 5}}],
    tag="Player", position=[0, 1, 0], children=[obj("Camera", position=[0, 0.7, 0])])

enemies = obj("Enemies", children=[
    obj(n, [{"class": "Enemy"}], tag="Enemy", position=p) for n, p in
    [("Stalker", [10, 0, 10]), ("TwinA", [-10, 0, 10]), ("TwinB", [-10, 0, -10])]])

dump({"objects": [controller, player, enemies, canvas]}, out)

# ---------------------------------------------------------------- the building (world issue)
def door_leaf():
    return obj("Hinge", position=[-0.8, 0, 0], children=[
        obj("Leaf", [{"class": "BoxCollider", "fields": {"size": [1.6, 2.2, 0.08]}},
                     {"class": "Rigidbody", "fields": {"isKinematic": True}}], position=[0.8, 1.1, 0], children=[
            obj("Panel", [{"class": "MeshRenderer", "fields": {"mesh": "cube", "color": [0.35, 0.25, 0.18, 1]}}],
                scale=[1.6, 2.2, 0.08])])])

def automatic_door(name, locked=False, jammed=False, power=False, key=0):
    me = "Doors/" + name
    trig = lambda tid, z: obj("Trigger" + "AB"[tid], [
        {"class": "BoxCollider", "fields": {"size": [2.0, 2.2, 1.6], "isTrigger": True}},
        {"class": "DoorTrigger", "fields": {"triggerID": tid, "m_automaticDoor": me}}], position=[0, 1.1, z])
    return obj(name, [
        {"class": "PlaceAtMarker", "fields": {"door": name}},
        {"class": "ClipPlayer", "fields": {"clips": ["clips/DoorOpenA.json", "clips/DoorOpenB.json",
                                                     "clips/DoorCloseA.json", "clips/DoorCloseB.json"], "playAutomatically": False}},
        {"class": "NavDoor", "fields": {"doorName": name}},
        {"class": "AutomaticDoor", "fields": {
            "m_doorAnimation": me, "m_triggerA": me + "/Triggers/TriggerA", "m_triggerB": me + "/Triggers/TriggerB",
            "m_triggersParent": me + "/Triggers",
            "m_open_A_Name": "DoorOpenA", "m_open_B_Name": "DoorOpenB", "m_close_A_Name": "DoorCloseA", "m_close_B_Name": "DoorCloseB",
            "m_locked": locked, "m_jamned": jammed, "m_needPower": power, "m_keyId": key,
            "m_openSound": "sounds/door_open.wav", "m_closeSound": "sounds/door_close.wav", "m_unlockSound": "sounds/unlock.wav"}},
    ], tag="Interact", children=[door_leaf(), obj("Triggers", children=[trig(0, 1.3), trig(1, -1.3)])])

def plain_door(name):
    me = "Doors/" + name
    return obj(name, [
        {"class": "PlaceAtMarker", "fields": {"door": name}},
        {"class": "ClipPlayer", "fields": {"clips": ["clips/DoorOpenA.json", "clips/DoorCloseA.json"], "playAutomatically": False}},
        {"class": "NavDoor", "fields": {"doorName": name}},
        {"class": "Door", "fields": {"m_doorAnimation": me, "m_openDoorAnimationName": "DoorOpenA",
                                     "m_closeDoorAnimationName": "DoorCloseA",
                                     "openSound": "sounds/door_open.wav", "closeSound": "sounds/door_close.wav"}},
    ], tag="Interact", children=[door_leaf()])

level = obj("Level", [{"class": "LevelGeometry", "fields": {"plan": "levels/level1.plan"}}, {"class": "LevelRenderer"}])
doors = obj("Doors", children=[
    automatic_door("door_key", locked=True, key=1),
    automatic_door("door_jammed", jammed=True),
    automatic_door("door_power", power=True),
    plain_door("door_plain")])
power_call = [call("Doors/door_power", "AutomaticDoor", "SetPower")]
switch = obj("PowerSwitch", [
    {"class": "PlaceAtMarker", "fields": {"marker": "switch_power"}},
    {"class": "BoxCollider", "fields": {"size": [0.4, 0.5, 0.2]}},
    {"class": "MeshRenderer", "fields": {"mesh": "cube", "color": [0.6, 0.1, 0.1, 1]}},
    {"class": "InteractObject", "fields": {"Interact_Event": power_call, "m_useOneTime": True}}],
    tag="Interact", scale=[0.4, 0.5, 0.2])
power_trigger = obj("PowerTrigger", [
    {"class": "BoxCollider", "fields": {"isTrigger": True}},
    {"class": "PlaceAtMarker", "fields": {"trigger": "trigger_power"}},
    {"class": "TriggerEvents", "fields": {"interactEvent": power_call}}])

player["layer"] = 1
player["components"] = [
    {"class": "PlaceAtMarker", "fields": {"marker": "player_start", "offset": [0, 1.0, 0]}},
    {"class": "CharacterController", "fields": {"height": 1.8, "radius": 0.35}},
    {"class": "AudioSource", "fields": {"playOnAwake": False}},
] + player["components"]
player["components"][-1]["fields"].update({
    "walkSpeed": 2.5, "runSpeed": 5, "crouchSpeed": 1.2, "normalHeight": 1.8, "crouchHeight": 1.0,
    "cameraNormalOffset": 0.7, "cameraCrouchOffset": 0.2, "obstacleLayers": 1, "clampXaxis": [-80, 80],
    "m_breathAS": "Player/Breath", "footSteps": ["sounds/step1.wav", "sounds/step2.wav", "sounds/step3.wav"],
    "m_staminaConsumptionSpeed": 12, "m_staminaRecoverySpeed": 6})
cam = player["children"][0]
cam["tag"] = "MainCamera"
cam["components"] = [{"class": "Camera", "fields": {"fieldOfView": 65, "nearClipPlane": 0.05, "farClipPlane": 60}},
                     {"class": "Light", "fields": {"type": 0, "range": 18, "spotAngle": 55, "intensity": 3.0}},
                     {"class": "AudioListener"}]
player["children"].append(obj("Breath", [{"class": "AudioSource", "fields": {"clip": "sounds/breath.wav", "loop": True, "volume": 0}}]))
for e, marker in zip(enemies["children"], ["patrol_1", "patrol_4", "patrol_7"]):
    e["components"].insert(0, {"class": "PlaceAtMarker", "fields": {"marker": marker, "offset": [0, 0.0, 0]}})

dump({"objects": [level, controller, player, enemies, doors, switch, power_trigger, canvas]}, out)

# The same building at night: a weaker torch and more pictures to find.
import copy
night_controller = copy.deepcopy(controller)
nf = night_controller["components"][0]["fields"]
nf["m_needPicturesCount"] = 8
nf["m_cutsceneText"] = ("The archive again, after midnight. The batteries are almost gone.\n"
                        "There are more of them now. There are more pictures too.")
night_player = copy.deepcopy(player)
for c in night_player["children"][0]["components"]:
    if c["class"] == "Light":
        c["fields"].update({"range": 11, "intensity": 2.2, "spotAngle": 45})
dump({"objects": [level, night_controller, night_player, enemies, doors, switch, power_trigger, canvas]},
     out.replace("Level1.json", "Level1Night.json"))
