import os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ui import *
out = sys.argv[1]

def loader_scene(start):
    f = {"isStartScene": start, "mainMenuSceneName": "MainMenu", "loadingBar": "Canvas/Bar/Fill"}
    canvas = obj("Canvas", [full(), {"class": "CanvasScaler"}], children=[
        obj("Caption", [rt((0.5,0.5), pos=(0, 60), size=(600,60)), text("Loading...", 36, (0.8,0.8,0.8,1))]),
        obj("Bar", [rt((0.5,0.5), pos=(0, -10), size=(640,28)), image((0.15,0.15,0.17,1), False)], children=[
            obj("Fill", [rt((0,0),(1,1),(0.5,0.5),(0,0),(-8,-8)), image((0.7,0.65,0.5,1), False, fillAmount=0, fillMethod=1)])]),
    ])
    return {"objects": [obj("Loader", [{"class": "SceneLoader", "fields": f}]), canvas]}

dump(loader_scene(True), out + "/Start.json")
dump(loader_scene(False), out + "/Loading.json")
