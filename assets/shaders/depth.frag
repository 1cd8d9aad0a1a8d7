#version 330 core
// The flashlight's shadow pass: depth only (surface.vert places the geometry).
void main() {}
