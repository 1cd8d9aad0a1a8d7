import json, re

def dump(obj, path):
    s = json.dumps(obj, indent=2)
    # keep short number/bool arrays on one line
    s = re.sub(r'\[\s+([-\d.,\s\w"]+?)\s+\]', lambda m: '[' + ', '.join(x.strip() for x in m.group(1).split(',')) + ']', s)
    open(path, 'w').write(s + '\n')

def rt(anchorMin=(0.5,0.5), anchorMax=None, pivot=(0.5,0.5), pos=(0,0), size=(100,100)):
    f = {"anchorMin": list(anchorMin), "anchorMax": list(anchorMax or anchorMin), "pivot": list(pivot),
         "anchoredPosition": list(pos), "sizeDelta": list(size)}
    return {"class": "RectTransform", "fields": f}

def full():
    return rt((0,0),(1,1),(0.5,0.5),(0,0),(0,0))

def image(color=(1,1,1,1), raycast=True, **kw):
    f = {"color": list(color), "raycastTarget": raycast}
    f.update(kw)
    return {"class": "Image", "fields": f}

def text(t, size=24, color=(1,1,1,1), align=1):
    return {"class": "Text", "fields": {"text": t, "fontSize": size, "color": list(color), "alignment": align}}

def call(target, comp, op, arg=None):
    c = {"target": target, "component": comp, "operation": op}
    if arg is not None: c["arg"] = arg
    return c

def button(name, label, rtc, calls, color=(0.25,0.25,0.28,1), active=True, extra=None):
    comps = [rtc, image(color), {"class": "Button", "fields": {"onClick": calls}}]
    if extra: comps += extra
    o = {"name": name, "components": comps,
         "children": [{"name": "Label", "components": [full(), text(label, 26)]}]}
    if not active: o["active"] = False
    return o

def obj(name, comps=None, children=None, active=True, **kw):
    o = {"name": name}
    o.update(kw)
    if not active: o["active"] = False
    if comps: o["components"] = comps
    if children: o["children"] = children
    return o
