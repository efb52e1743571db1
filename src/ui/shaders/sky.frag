#version 330 core
// The sky's colour with the sun's glow and disc where the sun stands.
in vec3 vRay;
uniform vec3 uSun;
uniform vec3 uSunColour;
uniform vec3 uSky;
uniform float uDiscCos;  // the cosine of the disc's angular radius
uniform float uGlowCos;  // and of the glow's
out vec4 fColour;
void main() {
  float toSun = dot(normalize(vRay), uSun);
  vec3 c = mix(uSky, 0.5 * (uSky + uSunColour), clamp((toSun - uGlowCos) / (1.0 - uGlowCos), 0.0, 1.0));
  if (toSun > uDiscCos) c = 0.5 * (vec3(1.0) + uSunColour);
  fColour = vec4(c, 1.0);
}
