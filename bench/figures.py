"""The figures `make bench` sums up at its end. Each benchmark keeps printing its own lines and also
appends every figure that has a goal to the file named by ZENDARO_BENCH_FIGURES (one JSON object a
line: name, value, unit, goal, op); `python3 bench/figures.py FILE` prints them as one table and
exits 1 when any goal is missed or the file holds none."""
import json
import os
import sys

OPS = {"<=": lambda value, goal: value <= goal, "<": lambda value, goal: value < goal,
       ">=": lambda value, goal: value >= goal}


def figure(name, value, goal, op="<=", unit=""):
    """Records one figure; `value` None means it could not be measured (a miss)."""
    path = os.environ.get("ZENDARO_BENCH_FIGURES")
    if not path:
        return
    with open(path, "a") as out:
        out.write(json.dumps({"name": name, "value": value, "unit": unit, "goal": goal, "op": op}) + "\n")


def met(row):
    value = row.get("value")
    return isinstance(value, (int, float)) and OPS[row["op"]](value, row["goal"])


def table(rows):
    """The table's lines and whether every goal was met."""
    width = max([len("figure")] + [len(r["name"]) for r in rows])
    lines = [f"{'figure':<{width}}  {'value':>12}  {'goal':>12}  result"]
    for r in rows:
        unit = f" {r['unit']}" if r.get("unit") else ""
        value = "none" if not isinstance(r.get("value"), (int, float)) else f"{r['value']:.2f}{unit}"
        goal = f"{r['op']} {r['goal']:g}{unit}"
        lines.append(f"{r['name']:<{width}}  {value:>12}  {goal:>12}  {'met' if met(r) else 'MISS'}")
    return lines, bool(rows) and all(met(r) for r in rows)


def main(path):
    rows = []
    try:
        with open(path) as f:
            for line in f:
                try:
                    rows.append(json.loads(line))
                except ValueError:
                    continue
    except FileNotFoundError:
        pass
    lines, ok = table(rows)
    print("=== every figure ===")
    print("\n".join(lines))
    if not rows:
        print("no figure was recorded")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
