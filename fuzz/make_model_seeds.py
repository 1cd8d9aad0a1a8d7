#!/usr/bin/env python3
"""Writes the glTF reader's node-tree seeds into fuzz/corpus/model/, from the skinned chain seed
there: node trees at and past the loader's limits, the kinds that once blew it up (a deep chain
above a joint, thousands of siblings of one name, more nodes than allowed, long names down a
deep chain). Each file stays under the 64 KB the fuzz run reads of an input.

    python3 fuzz/make_model_seeds.py
"""
import copy
import json
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "model")
MAX_DEPTH = 64  # Model::kMaxNodeDepth
MAX_NODES = 4096  # Model::kMaxNodes


def base():
    with open(os.path.join(HERE, "skinned-chain.gltf")) as f:
        return json.load(f)


def chain_above_joint(depth, name_length=2):
    """`depth` plain nodes chained above the first joint (node 1), the first a root."""
    g = base()
    first = len(g["nodes"])
    for i in range(depth):
        child = first + i + 1 if i + 1 < depth else 1
        name = ("C%d" % i).ljust(name_length, "x")
        g["nodes"].append({"name": name, "children": [child]})
    g["scenes"][0]["nodes"] = [0, first]
    return g


def flat(count, name):
    """`count` extra root nodes, every one named `name` (or unnamed when None)."""
    g = base()
    first = len(g["nodes"])
    for _ in range(count):
        g["nodes"].append({"name": name} if name is not None else {})
    g["scenes"][0]["nodes"] = [0, 1] + list(range(first, first + count))
    return g


def write(name, g):
    text = json.dumps(g, separators=(",", ":"))
    assert len(text) < 65536, (name, len(text))
    with open(os.path.join(HERE, name), "w") as f:
        f.write(text)


def main():
    write("chain-at-depth-limit.gltf", chain_above_joint(MAX_DEPTH - 2))
    write("chain-past-depth-limit.gltf", chain_above_joint(MAX_DEPTH + 6))
    write("chain-long-names.gltf", chain_above_joint(MAX_DEPTH - 2, name_length=400))
    write("siblings-one-name.gltf", flat(1500, "A"))
    write("nodes-past-limit.gltf", flat(MAX_NODES, None))


if __name__ == "__main__":
    main()
