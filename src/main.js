const { invoke } = window.__TRELLIS__.core;

let greetInputEl;
let greetMsgEl;

async function greet() {
  // Set as text content, so markup in the answer shows literally.
  greetMsgEl.textContent = await invoke("greet", {
    name: greetInputEl.value,
  });
}

window.addEventListener("DOMContentLoaded", () => {
  greetInputEl = document.querySelector("#greet-input");
  greetMsgEl = document.querySelector("#greet-msg");
  document.querySelector("#greet-form").addEventListener("submit", (e) => {
    e.preventDefault();
    greet();
  });
});
