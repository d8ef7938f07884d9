// The dashboard's own "board" route: the board unfiltered and silent, under the page's heading.
import { TasksBoard } from './TasksBoard';
import './tasks.css';

export default function TasksBoardPage() {
  return (
    <div className="nl-board-page">
      <h1>Tasks board</h1>
      <TasksBoard />
    </div>
  );
}
