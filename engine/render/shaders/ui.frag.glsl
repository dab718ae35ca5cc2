#version 330 core
in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uTex;
uniform int uCoverage;  // 1: the glyph atlas (coverage in red)
void main() {
    vec4 t = texture(uTex, vUV);
    fragColor = uCoverage == 1 ? vec4(vColor.rgb, vColor.a * t.r) : t * vColor;
}
