#version 330 core
// The ground between its vertices, which were lit and hazed already.
in vec3 vColour;
out vec4 fColour;
void main() { fColour = vec4(vColour, 1.0); }
