#!/usr/bin/env python3
"""Writes the seeds of the chain fuzz target (fuzz/chain_fuzz.cpp) to fuzz/corpus/chain/.

Each seed is a small set of scene and template files: scenes/Fuzz.json first, then each other
file after a line "== scenes/<n>.json" or "== templates/<n>.json". The seeds are the kinds of
input that once broke the loader: one object overridden through two spellings of its path, long
and cyclic chains of base scenes, and chains whose files each add a big template.
    python3 tools/make_chain_seeds.py
"""
import json
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus", "chain")


def seed(top, files):
    """The input text: the top scene, then each (name, value) file."""
    parts = [json.dumps(top, indent=1)]
    for name, value in files:
        parts.append("== " + name + "\n" + json.dumps(value, indent=1))
    return "\n".join(parts) + "\n"


def chain(length, own=None):
    """scenes/Fuzz.json on scenes/1.json on ... on scenes/<length>.json, each adding `own(i)`."""
    def scene(i):
        value = {"objects": [{"name": "Own%d" % i}] + ([own(i)] if own else [])}
        if i < length:
            value["base"] = "scenes/%d.json" % (i + 1)
        return value
    return seed(scene(0), [("scenes/%d.json" % i, scene(i)) for i in range(1, length + 1)])


def room_base():
    return {"objects": [
        {"name": "Room", "components": [{"class": "TouchControlsVisibility"}, {"class": "Light"}],
         "children": [{"name": "Lamp", "template": "templates/1.json"}, {"name": "Shelf"}]},
        {"name": "Hall"}]}


def lamp_template(children):
    return {"object": {"name": "Lamp", "components": [{"class": "Light", "fields": {"range": 4}}],
                       "children": [{"name": "Part%d" % i} for i in range(children)]}}


SEEDS = {
    # A list of references set through "Room" and "Room/": the second write must not free the
    # list the first one's references point into.
    "two-spellings-list.chain": seed(
        {"base": "scenes/1.json", "overrides": {
            "Room": {"TouchControlsVisibility": {"m_controls": ["Hall"]}},
            "Room/": {"TouchControlsVisibility": {"m_controls": ["Hall", "Room/Shelf", "Own", "Hall", "Room"]}}},
         "objects": [{"name": "Own"}]},
        [("scenes/1.json", room_base()), ("templates/1.json", lamp_template(2))]),
    # Other spellings of one path, a template's object, and fields of several kinds.
    "spellings.chain": seed(
        {"base": "scenes/1.json", "overrides": {
            "/Room": {"Light": {"range": 9}},
            "Room//Lamp": {"Light": {"intensity": 2}},
            "Room/Lamp/": {"Light": {"range": 5}},
            "Room": {"Light": {"spotAngle": 30}, "TouchControlsVisibility": {"m_controls": ["/Hall/", "Room//Shelf"]}}}},
        [("scenes/1.json", room_base()), ("templates/1.json", lamp_template(1))]),
    # An override in the middle of a chain, on a base's base.
    "middle-override.chain": seed(
        {"base": "scenes/2.json", "overrides": {"Room": {"Light": {"range": 3}}}},
        [("scenes/2.json", {"base": "scenes/1.json", "overrides": {"Room/Lamp": {"Light": {"range": 7}}},
                            "objects": [{"name": "Second"}]}),
         ("scenes/1.json", room_base()), ("templates/1.json", lamp_template(3))]),
    # Event lists set by overrides through two spellings of a path, their targets spelled with
    # extra slashes: the calls are resolved once every object exists.
    "events.chain": seed(
        {"base": "scenes/1.json", "overrides": {
            "Panel": {"Button": {"onClick": [
                {"target": "/Window/", "component": "ShowHide", "operation": "Hide"},
                {"target": "Window", "component": "ShowHide", "operation": "Show"}]}},
            "Panel/": {"Button": {"onClick": [{"target": "Own", "component": "ShowHide", "operation": "Show"}]}}},
         "objects": [{"name": "Own", "components": [{"class": "ShowHide"}]}]},
        [("scenes/1.json", {"objects": [{"name": "Panel", "components": [{"class": "Button"}]},
                                        {"name": "Window", "components": [{"class": "ShowHide"}]}]})]),
    # The same calls set once, built.
    "events-once.chain": seed(
        {"base": "scenes/1.json", "overrides": {
            "/Panel": {"Button": {"onClick": [
                {"target": "/Window/", "component": "ShowHide", "operation": "Hide"},
                {"target": "Own//", "component": "ShowHide", "operation": "Show"}]}}},
         "objects": [{"name": "Own", "components": [{"class": "ShowHide"}]}]},
        [("scenes/1.json", {"objects": [{"name": "Panel", "components": [{"class": "Button"}]},
                                        {"name": "Window", "components": [{"class": "ShowHide"}]}]})]),
    # At the depth limit, and past it.
    "chain-16.chain": chain(16),
    "chain-31.chain": chain(31),
    # Cycles: through three files, and a file on itself.
    "cycle.chain": seed({"base": "scenes/1.json"},
                        [("scenes/1.json", {"base": "scenes/2.json"}), ("scenes/2.json", {"base": "scenes/3.json"}),
                         ("scenes/3.json", {"base": "scenes/1.json", "objects": [{"name": "Loop"}]})]),
    "own-base.chain": seed({"base": "scenes/Fuzz.json"}, []),
    # Every file adds a template that includes another ten times: 1,010 objects a file, sixteen
    # files, so only the count over the whole load stops it.
    "chain-of-templates.chain": chain(15, lambda i: {"name": "Big%d" % i, "template": "templates/2.json"}) +
        "== templates/2.json\n" + json.dumps({"object": {"name": "Big", "children": [
            {"name": "T%d" % i, "template": "templates/1.json"} for i in range(10)]}}) + "\n" +
        "== templates/1.json\n" + json.dumps(lamp_template(100)) + "\n",
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, text in SEEDS.items():
        assert len(text) <= 65536, name
        with open(os.path.join(OUT, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
